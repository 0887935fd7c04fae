// One calibration target as it is drawn: a shape of the element's size in one colour, or a
// picture. The calibration display moves and resizes it; the colour list of the settings window
// shows one in each swatch.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/StringW.h"
#include "ui/Image.h"
#include "ui/UIWindows.h"

// The shapes of a calibration point (the value of its `shape`).
enum CalibrationPointShape : int32_t {
    CalibrationPointCircle = 1,     // filled circle with a centre dot in the inverted colour
    CalibrationPointCross = 2,      // the two diagonals
    CalibrationPointPicture = 3,    // the loaded picture, as it is
    CalibrationPointImageFile = 4,  // the picture loaded from a file
    CalibrationPointNothing = 5,
    CalibrationPointStar = 6,       // five-pointed star, one point up, with a centre dot
    CalibrationPointCrosshair = 7,  // four arms that stop short of the centre, and a centre dot
};

// Result of a calibration operation that could not update the point.
constexpr int kCalibrationPointFailed = -5;

class UIWindowsCalibrationPoint : public UIWindows {
public:
    UIWindowsCalibrationPoint();
    ~UIWindowsCalibrationPoint() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    void SetColor(const Color32i& newColor);
    // Shape becomes the file picture; kCalibrationPointFailed (and no picture) when the file does
    // not load.
    int LoadImage(const StringW& path);

    // Guarded by elementLock.
    Color32i color{255, 0, 0, 255};
    int32_t shape = CalibrationPointCircle;
    std::unique_ptr<Image> picture;

private:
    void DrawCentreDot(RenderContext* context, const Vector2<int>& centre, const Color32i& dotColor);
    void DrawStar(RenderContext* context, const Vector2<int>& centre, int height);
    void DrawCrosshair(RenderContext* context, const Rect<int>& rect, const Vector2<int>& centre);
};
