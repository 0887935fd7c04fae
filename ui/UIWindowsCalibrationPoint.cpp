/*
 * Paints the calibration point in one of several shapes around the centre of its rectangle. The
 * setters store colour and picture and ask for a repaint through Invalidate; Draw later reads
 * them, together with the shape and size, and hands the star, the crosshair and the centre dot to
 * helpers. Setters and Draw take the same element lock, which keeps the picture in place while it
 * is being drawn.
 */
#include "ui/UIWindowsCalibrationPoint.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "core/Rounding.h"
#include "ui/RenderContext.h"

namespace {

constexpr double kLineWidth = 5.0;
constexpr double kDotSize = 8.0;
constexpr int kArmGap = 8;  // the crosshair's arms stop this far from the centre
// The star's vertices, in steps of 18 degrees from the first outer point; outer and inner points
// alternate.
constexpr double kStarAngleStep = 0.314159265;
// The outer points are entries -1, 3, 7, 11 and 15, that is -18, 54, 126, 198 and 270 degrees;
// with y growing downwards, 270 points straight up. Neighbours lie 36 degrees apart, and -3 is the
// same direction as 17.
constexpr int kStarSteps[10] = {-1, 1, 3, 5, 7, 9, 11, 13, 15, -3};

Color32i Inverted(const Color32i& c) {
    // Alpha is kept: {255, 160, 0, 255} becomes {0, 95, 255, 255}.
    return {static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.b), c.a};
}

}  // namespace

UIWindowsCalibrationPoint::UIWindowsCalibrationPoint() = default;

UIWindowsCalibrationPoint::~UIWindowsCalibrationPoint() {
    ScopedLock lock(elementLock);
    picture.reset();
}

void UIWindowsCalibrationPoint::SetColor(const Color32i& newColor) {
    ScopedLock lock(elementLock);
    // ApplyToPoint passes the colour along with every move, so an unchanged one must not cause a
    // repaint of its own.
    if (newColor == color)
        return;
    color = newColor;
    Invalidate();
}

int UIWindowsCalibrationPoint::LoadImage(const StringW& path) {
    ScopedLock lock(elementLock);
    shape = CalibrationPointImageFile;
    // Dropped before the new file is read, so a failed load leaves no picture and Draw paints
    // nothing for this shape.
    picture.reset();
    auto loaded = std::make_unique<Image>();
    const bool ok = loaded->LoadFile(path);
    if (ok)
        picture = std::move(loaded);
    Invalidate();
    return ok ? 0 : kCalibrationPointFailed;
}

void UIWindowsCalibrationPoint::Draw(RenderContext* context, const Rect<int>& rect) {
    ScopedLock lock(elementLock);
    const Vector2<int> centre{(rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2};
    switch (shape) {
    case CalibrationPointCircle:
        context->FillEllipse(centre, {static_cast<double>(size.x), static_cast<double>(size.y)}, color, 0.0);
        DrawCentreDot(context, centre, Inverted(color));
        break;
    case CalibrationPointCross:
        context->DrawLine({rect.left, rect.top}, {rect.right, rect.bottom}, color, kLineWidth);
        context->DrawLine({rect.right, rect.top}, {rect.left, rect.bottom}, color, kLineWidth);
        break;
    case CalibrationPointPicture:
    case CalibrationPointImageFile:
        if (picture)
            context->DrawImage(rect, picture.get());
        break;
    case CalibrationPointStar:
        DrawStar(context, centre, size.y);
        DrawCentreDot(context, centre, Inverted(color));
        break;
    case CalibrationPointCrosshair:
        DrawCrosshair(context, rect, centre);
        // The arms stop 8 pixels from the centre and the dot reaches only 4, so it stands clear
        // without the inverted colour.
        DrawCentreDot(context, centre, color);
        break;
    default:  // CalibrationPointNothing and unknown shapes
        break;
    }
}

void UIWindowsCalibrationPoint::DrawCentreDot(RenderContext* context, const Vector2<int>& centre,
                                              const Color32i& dotColor) {
    context->FillEllipse(centre, {kDotSize, kDotSize}, dotColor, 0.0);
}

// The outer points lie a whole height from the centre, the inner ones half a height.
void UIWindowsCalibrationPoint::DrawStar(RenderContext* context, const Vector2<int>& centre, int height) {
    std::vector<Vector2<int>> vertices;
    vertices.reserve(std::size(kStarSteps));
    for (size_t i = 0; i < std::size(kStarSteps); ++i) {
        const double angle = kStarSteps[i] * kStarAngleStep;
        // A height of 40 around (100, 100) puts vertex 0 at radius 40 and -18 degrees, about (138,
        // 88), and vertex 1 at radius 20. The halving is in whole numbers: 33 gives 16.
        const double radius = i % 2 == 0 ? height : height / 2;
        vertices.push_back(
            {RoundToInt(centre.x + std::cos(angle) * radius), RoundToInt(centre.y + std::sin(angle) * radius)});
    }
    context->FillPolygon(vertices, color);
}

void UIWindowsCalibrationPoint::DrawCrosshair(RenderContext* context, const Rect<int>& rect,
                                              const Vector2<int>& centre) {
    // In a rectangle from 0 to 100 with its centre at 50, the vertical arms run from 0 to 42 and
    // from 100 back to 58.
    context->DrawLine({centre.x, rect.top}, {centre.x, centre.y - kArmGap}, color, kLineWidth);
    context->DrawLine({rect.right, centre.y}, {centre.x + kArmGap, centre.y}, color, kLineWidth);
    context->DrawLine({centre.x, rect.bottom}, {centre.x, centre.y + kArmGap}, color, kLineWidth);
    context->DrawLine({rect.left, centre.y}, {centre.x - kArmGap, centre.y}, color, kLineWidth);
}
