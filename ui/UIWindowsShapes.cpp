#include "ui/UIWindowsShapes.h"

#include <vector>

#include "ui/RenderContext.h"

namespace {

// Centre coordinates round half a pixel towards the right and bottom: an even extent has no
// middle pixel.
Vector2<int> CentreOf(const Rect<int>& r) {
    return {(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
}

// The seven corners of an arrow in drawing order; none for an unknown direction.
std::vector<Vector2<int>> ArrowCorners(int32_t direction, const Rect<int>& r) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    const Vector2<int> c = CentreOf(r);
    const int half = (r.right - r.left + 1) / 2;
    const int my = r.bottom - ((r.bottom - r.top) + 1) / 2;
    const int q = w / 4;
    const int e = w / 8;
    const int qv = h / 4;
    const int mid = r.left + half;

    // The vertical arrows share their head and the inner shaft corners; only the shaft's far end
    // differs: where it starts (the edge opposite the head) and how wide it is there.
    auto vertical = [&](int tailY, int tipY, int tailHalfWidth) -> std::vector<Vector2<int>> {
        return {{mid - tailHalfWidth, tailY}, {c.x - q, c.y}, {r.left, my}, {mid, tipY}, {r.right, my}, {c.x + q, c.y},
                {mid + tailHalfWidth, tailY}};
    };
    auto horizontal = [&](int tailX, int tipX) -> std::vector<Vector2<int>> {
        return {{tailX, my - qv}, {c.x, c.y - qv}, {mid, r.top},    {tipX, my},
                {mid, r.bottom},  {c.x, c.y + qv}, {tailX, my + qv}};
    };

    switch (direction) {
    case UIWindowsArrow::Up: return vertical(r.bottom, r.top, q);
    case UIWindowsArrow::Down: return vertical(r.top, r.bottom, q);
    case UIWindowsArrow::Left: return horizontal(r.right, r.left);
    case UIWindowsArrow::Right: return horizontal(r.left, r.right);
    case UIWindowsArrow::DownNarrowingShaft: return vertical(r.top, r.bottom, q - e);
    case UIWindowsArrow::UpWideningShaft: return vertical(r.bottom, r.top, q + e);
    default: return {};
    }
}

}  // namespace

UIWindowsLine::UIWindowsLine(const Color32i& color, double width) : lineColor(color), lineWidth(width) {}

UIWindowsLine::~UIWindowsLine() = default;

void UIWindowsLine::Draw(RenderContext* context, const Rect<int>& r) {
    // A line thinner than a pixel along a pixel row or column would be smeared over two rows at
    // a fraction of its colour, too faint to see as a separator: it fills its one row instead.
    const bool onePixelRowOrColumn = r.top == r.bottom || r.left == r.right;
    if (onePixelRowOrColumn && lineWidth <= 1.0) {
        context->FillRect(r, lineColor);
        return;
    }
    if (antiDiagonal)
        context->DrawLine({r.right, r.top}, {r.left, r.bottom}, lineColor, lineWidth);
    else
        context->DrawLine({r.left, r.top}, {r.right, r.bottom}, lineColor, lineWidth);
}

UIWindowsArrow::UIWindowsArrow() = default;

UIWindowsArrow::~UIWindowsArrow() = default;

void UIWindowsArrow::Draw(RenderContext* context, const Rect<int>& r) {
    std::vector<Vector2<int>> corners = ArrowCorners(direction, r);
    if (!corners.empty())
        context->FillPolygon(corners, fillColor);
}

UIWindowsEllipse::UIWindowsEllipse() = default;

UIWindowsEllipse::~UIWindowsEllipse() = default;

void UIWindowsEllipse::Draw(RenderContext* context, const Rect<int>& r) {
    const Vector2<double> extent{static_cast<double>(r.right - r.left + 1), static_cast<double>(r.bottom - r.top + 1)};
    if (outlineWidth <= 0.0)
        context->FillEllipse(CentreOf(r), extent, shapeColor, angle);
    else
        context->StrokeEllipse(CentreOf(r), extent, shapeColor, outlineWidth);
}
