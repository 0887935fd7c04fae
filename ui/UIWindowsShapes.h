// Passive shapes: elements that draw one figure inside their rectangle and take no input. Their
// creators set the public fields and lay them out like any element: a separator line, the
// direction arrows and eye marks of the tracking monitor.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "ui/UIWindows.h"

// A straight line from the top-left to the bottom-right corner of the rectangle, or from the
// top-right to the bottom-left one; an element one pixel high gives a horizontal line.
class UIWindowsLine : public UIWindows {
public:
    UIWindowsLine(const Color32i& color, double width);
    ~UIWindowsLine() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    Color32i lineColor;
    double lineWidth;
    bool antiDiagonal = false;
};

// A filled arrow of seven corners: a triangular head as wide (or high) as the element and a shaft.
class UIWindowsArrow : public UIWindows {
public:
    enum Direction : int32_t {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3,
        DownNarrowingShaft = 4,  // the shaft narrows away from the head
        UpWideningShaft = 5,     // the shaft widens away from the head
    };

    UIWindowsArrow();
    ~UIWindowsArrow() override;

    // Any direction outside 0-5 draws nothing.
    void Draw(RenderContext* context, const Rect<int>& rect) override;

    int32_t direction = Up;
    Color32i fillColor;
};

// An ellipse filling the element: filled and turned by `angle` degrees about its centre, or, with
// an `outlineWidth` above 0, outlined with that width.
class UIWindowsEllipse : public UIWindows {
public:
    UIWindowsEllipse();
    ~UIWindowsEllipse() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;

    double angle = 0.0;
    double outlineWidth = 0.0;
    Color32i shapeColor;
};
