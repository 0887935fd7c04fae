#include "ui/UIWindowsProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Rounding.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UiClock.h"

namespace {

constexpr int kDots = 12;
constexpr double kPi = 3.14159265;
constexpr double kDegreesPerDot = 360.0 / kDots;
// The animation runs in phases of 10 ms; its pattern repeats every 100 phases.
constexpr int kPhasesPerCycle = 100;
constexpr int64_t kCycleMs = 1000;
constexpr uint8_t kShownOpacity = 160;

}  // namespace

UIWindowsProgressIndicator::UIWindowsProgressIndicator() {
    shownOpacity = kShownOpacity;
}

UIWindowsProgressIndicator::~UIWindowsProgressIndicator() = default;

int UIWindowsProgressIndicator::OnShow() {
    UIWindows::OnShow();
    if (timerId == 0) {
        if (UIWindowsRoot* root = GetRoot())
            timerId = root->StartTimer(this, interval);
        startTime = UiNow();
    }
    return 0;
}

int UIWindowsProgressIndicator::OnHide() {
    if (timerId != 0) {
        if (UIWindowsRoot* root = GetRoot())
            root->StopTimer(this, timerId);
        timerId = 0;
    }
    return UIWindows::OnHide();
}

int UIWindowsProgressIndicator::OnTimer(int id) {
    // Fades run on the same 20-ms root timer, so a tick of ours may be a fade step as well.
    const int faded = UIWindows::OnTimer(id);
    if (timerId != 0 && id == timerId) {
        Invalidate();
        return 0;
    }
    return faded;
}

void UIWindowsProgressIndicator::Draw(RenderContext* context, const Rect<int>& r) {
    const int s = std::min(r.right - r.left + 1, r.bottom - r.top + 1);
    const double dotScale = std::clamp(s / 10.0, 5.0, 30.0);
    const double ringRadius = s / 2 - dotScale;
    const Vector2<int> centre{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};

    // Whole cycles are dropped first: the pattern is the same, and the phase stays within an int
    // however long the indicator has been shown.
    const int64_t elapsedMs = std::llabs(UiNow().MillisecondsSince(startTime)) % kCycleMs;
    const int phase = RoundToInt(elapsedMs * static_cast<double>(kPhasesPerCycle) / kCycleMs);

    for (int i = 0; i < kDots; ++i) {
        const int k = (phase + 96 - 8 * i) % kPhasesPerCycle;
        const uint8_t grey = static_cast<uint8_t>(k * 205 / 100 + 50);
        const double diameter = (k + 50) * dotScale / 100;
        const double a = i * kDegreesPerDot * kPi / 180.0;
        const Vector2<int> dot{centre.x + RoundToInt(std::sin(a) * ringRadius),
                               centre.y + RoundToInt(-std::cos(a) * ringRadius)};
        context->FillEllipse(dot, {diameter, diameter}, {grey, grey, grey, 255}, 0.0);
    }
}
