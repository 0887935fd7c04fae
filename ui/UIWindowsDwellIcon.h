// The dwell icon: nothing during the dwell start delay, then a translucent red circle that shrinks
// to nothing, so that the user sees when a dwell click will come. It lives in the dwell overlay and
// serves as a repeating preview in the settings window.
//
// The animation runs on root timers (a delay timer, then a tick timer every `tickInterval` ms) and
// so needs a shown icon in a running root; one armed while hidden or detached starts when the icon
// is shown or drawn. GUI thread only, like every element.
#pragma once

#include <cstdint>

#include "core/Time.h"
#include "ui/UIWindows.h"

class SoftwarePicture;

// Bits of `UIWindowsDwellIcon::dwellFlags`.
constexpr uint8_t DwellArmed = 0x01;      // an animation was started and not stopped
constexpr uint8_t DwellRepeat = 0x02;     // start again after the end
constexpr uint8_t DwellStyleMask = 0x1c;  // bits 3-5: the style
constexpr int DwellStyleShift = 2;
constexpr uint8_t DwellStyleCircle = 1;  // the one style that draws anything

class UIWindowsDwellIcon : public UIWindows {
public:
    UIWindowsDwellIcon();
    ~UIWindowsDwellIcon() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // What Draw shows, painted by the processor into picture (the dwell overlay's frames).
    void PaintInto(SoftwarePicture& picture, const Rect<int>& rect, uint8_t opacity);
    int OnTimer(int timerId) override;
    int OnShow() override;
    int OnHide() override;

    // Starts an animation from the full circle; while one runs, only its clock starts again.
    void StartDwell();
    void StartRepeating();
    // Stops both timers and disarms; progress is kept.
    void Stop();
    // The full circle's diameter; the element becomes size x size.
    void SetDiameter(int newDiameter);

    uint8_t GetStyle() const { return static_cast<uint8_t>((dwellFlags & DwellStyleMask) >> DwellStyleShift); }
    void SetStyle(uint8_t style);
    bool IsArmed() const { return (dwellFlags & DwellArmed) != 0; }
    bool IsRunning() const { return tickTimerId != 0 || delayTimerId != 0; }
    // The diameter the circle is drawn with now (0 while the delay runs).
    uint32_t CurrentCircleDiameter() const;

    // The icon's own bits; the element's `UIWindows::flags` stay apart.
    uint8_t dwellFlags = 0;
    uint32_t progress = 0;
    uint32_t step = 10;  // progress per tick; 0 = follow the clock (time mode)
    int32_t diameter = 0;
    uint32_t duration = 0;  // time mode: ms from the end of the delay to the maximum
    uint32_t delay = 0;     // ms of nothing before the circle appears
    int32_t tickTimerId = 0;
    int32_t delayTimerId = 0;
    uint32_t tickInterval = 20;
    uint32_t maximum = 200;
    Time startTime;

private:
    // The circle the icon shows in rect now (diameter 0: none); an armed icon that stopped is
    // restarted, as every draw does.
    struct Circle {
        Vector2<int> centre;
        uint32_t diameter = 0;
    };
    Circle CircleToShow(const Rect<int>& rect);
    void Arm(bool repeat);
    void RestartIfArmedAndIdle();
    void TickTimeMode();
    void TickStepMode();
    void StopTimer(int32_t& id);
};
