// The busy ring: twelve grey dots on a circle, the brightest and largest of them moving one place
// clockwise every 80 ms (a full turn in 0.96 s). The picture is a function of the time since the
// indicator was last shown; a root timer of `interval` ms repaints it while it is shown, so a
// hidden indicator costs nothing and one shown again starts from its first picture.
#pragma once

#include <cstdint>

#include "core/Time.h"
#include "ui/UIWindows.h"

class UIWindowsProgressIndicator : public UIWindows {
public:
    UIWindowsProgressIndicator();
    ~UIWindowsProgressIndicator() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;

    int32_t timerId = 0;  // the repaint timer; 0 while none runs
    int32_t interval = 20;
    Time startTime;
};
