#include "ui/UIWindowsDwellIcon.h"

#include <algorithm>

#include "ui/RenderContext.h"
#include "ui/SoftwarePicture.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UiClock.h"

namespace {

constexpr Color32i kCircleColor{255, 0, 0, 255};
constexpr uint8_t kDwellIconShownOpacity = 160;

}  // namespace

UIWindowsDwellIcon::UIWindowsDwellIcon() {
    shownOpacity = kDwellIconShownOpacity;
}

// The root forgets the icon's timers as the element goes (UIWindows' destructor).
UIWindowsDwellIcon::~UIWindowsDwellIcon() = default;

void UIWindowsDwellIcon::SetStyle(uint8_t style) {
    const uint8_t bits = static_cast<uint8_t>((style << DwellStyleShift) & DwellStyleMask);
    if ((dwellFlags & DwellStyleMask) == bits)
        return;
    dwellFlags = static_cast<uint8_t>((dwellFlags & ~DwellStyleMask) | bits);
    Invalidate();
}

uint32_t UIWindowsDwellIcon::CurrentCircleDiameter() const {
    if (delayTimerId != 0 || maximum == 0 || diameter <= 0)
        return 0;
    const uint64_t done = std::min(progress, maximum);
    return static_cast<uint32_t>((maximum - done) * static_cast<uint64_t>(diameter) / maximum);
}

void UIWindowsDwellIcon::StartDwell() {
    Arm(false);
}

void UIWindowsDwellIcon::StartRepeating() {
    Arm(true);
}

void UIWindowsDwellIcon::Arm(bool repeat) {
    dwellFlags =
        repeat ? static_cast<uint8_t>(dwellFlags | DwellRepeat) : static_cast<uint8_t>(dwellFlags & ~DwellRepeat);
    startTime = UiNow();
    if (IsRunning())
        return;
    // A new animation starts from the full circle: a finished one left its progress at the maximum,
    // which in step mode would end the next one at its first tick.
    progress = 0;
    // Armed while out of sight, it starts when shown (OnShow): a hidden icon's timer would wake its
    // thread 50 times a second for nothing.
    UIWindowsRoot* root = GetRoot();
    if (root && IsShown() && AreAncestorsVisible()) {
        if (delay == 0)
            tickTimerId = root->StartTimer(this, static_cast<int>(tickInterval));
        else
            delayTimerId = root->StartTimer(this, static_cast<int>(delay));
    }
    dwellFlags |= DwellArmed;
    Invalidate();
}

void UIWindowsDwellIcon::StopTimer(int32_t& id) {
    if (id == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, id);
    id = 0;
}

void UIWindowsDwellIcon::Stop() {
    StopTimer(tickTimerId);
    StopTimer(delayTimerId);
    dwellFlags &= static_cast<uint8_t>(~DwellArmed);
    startTime = Time();
    Invalidate();
}

// An animation armed while the icon could not run its timers (hidden, or no running root).
void UIWindowsDwellIcon::RestartIfArmedAndIdle() {
    if (!IsArmed() || IsRunning())
        return;
    if (dwellFlags & DwellRepeat)
        StartRepeating();
    else
        StartDwell();
}

int UIWindowsDwellIcon::OnTimer(int timerId) {
    bool handled = false;
    if (delayTimerId != 0 && timerId == delayTimerId) {
        handled = true;
        StopTimer(delayTimerId);
        UIWindowsRoot* root = GetRoot();
        if (tickTimerId == 0 && root)
            tickTimerId = root->StartTimer(this, static_cast<int>(tickInterval));
        Invalidate();
        progress = 0;
    } else if (tickTimerId != 0 && timerId == tickTimerId) {
        handled = true;
        if (AreAncestorsVisible()) {
            if (step == 0)
                TickTimeMode();
            else
                TickStepMode();
            Invalidate();
        } else {
            // Hidden with a parent: armed stays, and the parent's showing restarts the animation.
            StopTimer(tickTimerId);
        }
    }
    const int byDefault = UIWindows::OnTimer(timerId);  // a fade may share the id
    return handled ? 0 : byDefault;
}

void UIWindowsDwellIcon::TickTimeMode() {
    if (duration == 0)
        return;  // no end: the full circle stays
    if (startTime == Time()) {
        progress = 0;
        startTime = UiNow();
        return;
    }
    const int64_t elapsed = UiNow().MillisecondsSince(startTime);
    uint64_t reached = 0;
    if (elapsed >= 0 && elapsed >= static_cast<int64_t>(delay))
        reached = static_cast<uint64_t>(elapsed - delay) * maximum / duration;
    if (reached < maximum) {
        progress = static_cast<uint32_t>(reached);
        return;
    }
    if (!(dwellFlags & DwellRepeat)) {
        progress = maximum;
        Stop();
    } else if (delay == 0) {
        progress = maximum == 0 ? 0 : static_cast<uint32_t>(reached % maximum);
    } else {
        progress = 0;
        Stop();
        StartRepeating();
    }
}

void UIWindowsDwellIcon::TickStepMode() {
    const uint64_t next = static_cast<uint64_t>(progress) + step;
    if (next <= maximum)
        progress = static_cast<uint32_t>(next);
    else if (dwellFlags & DwellRepeat)
        progress = 0;
    else
        Stop();  // the last progress stays drawn
}

void UIWindowsDwellIcon::SetDiameter(int newDiameter) {
    if (newDiameter == diameter)
        return;
    diameter = newDiameter;
    if (size.x != newDiameter || size.y != newDiameter)
        SetSize({newDiameter, newDiameter}, false);  // keeps the minimum size, lays out icon and parent
    Invalidate();
}

UIWindowsDwellIcon::Circle UIWindowsDwellIcon::CircleToShow(const Rect<int>& rect) {
    Circle circle;
    if (delayTimerId == 0 && GetStyle() == DwellStyleCircle) {
        circle.centre = {(rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2};
        circle.diameter = CurrentCircleDiameter();
    }
    RestartIfArmedAndIdle();
    return circle;
}

void UIWindowsDwellIcon::Draw(RenderContext* context, const Rect<int>& rect) {
    const Circle circle = CircleToShow(rect);
    if (circle.diameter > 0) {
        const double d = circle.diameter;
        context->FillEllipse(circle.centre, {d, d}, kCircleColor, 0.0);
    }
}

void UIWindowsDwellIcon::PaintInto(SoftwarePicture& picture, const Rect<int>& rect, uint8_t opacity) {
    const Circle circle = CircleToShow(rect);
    if (circle.diameter > 0)
        picture.FillCircle(circle.centre, circle.diameter, kCircleColor, opacity);
}

int UIWindowsDwellIcon::OnShow() {
    UIWindows::OnShow();
    if (tickTimerId == 0)
        RestartIfArmedAndIdle();
    return 0;
}

int UIWindowsDwellIcon::OnHide() {
    // Armed stays set: showing the icon again restarts the animation.
    StopTimer(tickTimerId);
    StopTimer(delayTimerId);
    return UIWindows::OnHide();
}
