/*
 * Keeps the place and size that the calibration point should have, and animates both. Each is a
 * Track with its own start, target, times and curve, while the timer and lastNoticeTime are
 * shared. A changing operation first gets onto the GUI thread, then alters a track under the
 * element lock, and ApplyToPoint copies the result to the child. On a tick, OnTimer lets Step work
 * out both tracks from the clock and fires the event, if one is due, after releasing the lock.
 * Methods call each other while holding the lock, so it has to be re-entrant.
 */
#include "ui/UIWindowsCalibration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Callback.h"
#include "core/Rounding.h"
#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UiClock.h"

namespace {

constexpr int kAnimationIntervalMs = 20;
constexpr double kCalibrationPi = 3.141592653589793;

// Elapsed fraction of the span from start to end at the instant at, in whole milliseconds.
double Fraction(Time start, Time end, Time at) {
    const int64_t span = end.MillisecondsSince(start);
    if (span <= 0)
        return 1.0;
    // Not clamped: 1500 ms into a span of 1000 gives 1.5, which a pulse needs to swing back.
    // TransitionFraction limits the other curves.
    return static_cast<double>(at.MillisecondsSince(start)) / static_cast<double>(span);
}

Vector2<int> Sum(const Vector2<int>& a, const Vector2<int>& b) {
    return {a.x + b.x, a.y + b.y};
}

Vector2<int> Interpolate(const UIWindowsCalibration::Track& track, double t) {
    const double f = UIWindowsCalibration::TransitionFraction(track.transition, t);
    return Sum(track.target * f, track.start * (1.0 - f));
}

// The point is drawn at even sizes only, so that its centre stays on a whole pixel.
int MakeEven(int value) {
    return RoundToInt(RoundToInt(value * 0.5) * 2.0);
}

}  // namespace

UIWindowsCalibration::UIWindowsCalibration() {
    point = AddChild(std::make_unique<UIWindowsCalibrationPoint>());
}

// The point goes with the children; the root forgets this element's timer as it goes.
UIWindowsCalibration::~UIWindowsCalibration() {
    if (UIWindowsRoot* root = GetRoot(); root && animTimerId != 0 && OnGuiThreadOrDetached())
        root->StopTimer(this, animTimerId);
    animTimerId = 0;
}

double UIWindowsCalibration::TransitionFraction(ETransitionType transition, double t) {
    switch (transition) {
    // Gives 0 at t = 0, 1 at t = 1, 0 again at t = 2 and 1 at t = 3, and so on without end. The
    // smooth curve is the same sine, held at 1 so that it does not swing back.
    case TransitionPulse: return 0.5 + 0.5 * std::sin((t - 0.5) * kCalibrationPi);
    case TransitionSmooth: {
        if (t >= 1.0)
            return 1.0;
        return 0.5 + 0.5 * std::sin((std::max(t, 0.0) - 0.5) * kCalibrationPi);
    }
    case TransitionImmediate:  // never animated; clamped like the linear curve should a tick reach it
    case TransitionLinear:
    default: return std::clamp(t, 0.0, 1.0);
    }
}

int UIWindowsCalibration::OnSetCursor(const Vector2<int>&) {
    SetCursor(nullptr);
    return 0;
}

int UIWindowsCalibration::OnShow() {
    UIWindows::OnShow();
    SetCursor(nullptr);
    return 0;
}

int UIWindowsCalibration::OnHide() {
    {
        // The tracks are left as they are. Progress is read from the clock, so an animation that
        // ShowPoint takes up again continues where it would have been by then, not where it
        // stopped.
        ScopedLock lock(elementLock);
        StopAnimationTimer();
    }
    return UIWindows::OnHide();
}

void UIWindowsCalibration::StartAnimationTimer() {
    if (animTimerId != 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        animTimerId = root->StartTimer(this, kAnimationIntervalMs);
}

void UIWindowsCalibration::StopAnimationTimer() {
    if (animTimerId == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, animTimerId);
    animTimerId = 0;
}

// A pulse counts as long as it runs: it swings through its target and on.
bool UIWindowsCalibration::IsPending(const Track& track) const {
    // Relies on the enum's order: values up to TransitionImmediate do not animate.
    if (track.transition <= TransitionImmediate)
        return false;
    if (track.transition == TransitionPulse && track.startTime != Time())
        return true;
    return track.current != track.target;
}

int UIWindowsCalibration::ShowPoint() {
    int result = 0;
    // True means the call was carried to the GUI thread and result holds its answer; false lets
    // the body run here. The other changing operations open the same way. The test has to come
    // before the lock: OnTimer takes that lock on the GUI thread, so a caller waiting with it held
    // could block both.
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::ShowPoint, &result))
        return result;
    ScopedLock lock(elementLock);
    if (!point->IsShown())
        point->Show(0);
    // Also after the display was hidden, which stopped the timer but kept the targets.
    if (animTimerId == 0 && (IsPending(centre) || IsPending(extent)))
        StartAnimationTimer();
    return 0;
}

int UIWindowsCalibration::SetPosition(const Vector2<int>& p) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::SetPosition, &result, p))
        return result;
    ScopedLock lock(elementLock);
    // With all three values equal and the times cleared, Step leaves this track alone. A running
    // timer is not stopped here; if the size is at rest too, the next tick stops it and gives a
    // notice.
    centre.current = centre.start = centre.target = p;
    centre.startTime = centre.endTime = Time();
    return ApplyToPoint(false) ? 0 : kCalibrationPointFailed;
}

int UIWindowsCalibration::SetSize(const Vector2<int>& s) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::SetSize, &result, s))
        return result;
    ScopedLock lock(elementLock);
    extent.current = extent.start = extent.target = s;
    // Clearing startTime is what ends a pulse, since the curve itself is not changed here.
    extent.startTime = extent.endTime = Time();
    return ApplyToPoint(false) ? 0 : kCalibrationPointFailed;
}

int UIWindowsCalibration::SetColors(const Color32i& pointValue, const Color32i& second) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::SetColors, &result, pointValue, second))
        return result;
    ScopedLock lock(elementLock);
    pointColor = pointValue;
    secondColor = second;
    return ApplyToPoint(false) ? 0 : kCalibrationPointFailed;
}

int UIWindowsCalibration::MoveTo(const Vector2<int>& target, ETransitionType transition, int ms) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::MoveTo, &result, target, transition, ms))
        return result;
    ShowPoint();
    // The immediate curve has no animation of its own: whatever the duration, it places the point.
    if (ms <= 0 || transition <= TransitionImmediate)
        return SetPosition(target);
    return Animate(centre, target, transition, ms);
}

int UIWindowsCalibration::ResizeTo(const Vector2<int>& target, ETransitionType transition, int ms) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::ResizeTo, &result, target, transition, ms))
        return result;
    ShowPoint();
    if (ms <= 0 || transition <= TransitionImmediate) {
        ScopedLock lock(elementLock);
        // Recorded here because SetSize leaves the curve alone and GetSizeTransition reports it.
        extent.transition = TransitionImmediate;
        return SetSize(target);
    }
    return Animate(extent, target, transition, ms);
}

int UIWindowsCalibration::Animate(Track& track, const Vector2<int>& target, ETransitionType transition, int ms) {
    ScopedLock lock(elementLock);
    // A repeated target changes nothing: a running animation keeps its times and curve, and no new
    // one begins, even when another curve is asked for.
    if (target == track.target)
        return 0;
    const Time now = UiNow();
    // Starting from the current value lets a new target take over in mid-course without a jump.
    track.start = track.current;
    track.target = target;
    track.startTime = now;
    track.endTime = now + ms;
    track.transition = transition;
    lastNoticeTime = now;
    // Stopped and started again so that the first tick comes a full interval after the new start.
    StopAnimationTimer();
    ApplyToPoint(false);
    StartAnimationTimer();
    return 0;
}

bool UIWindowsCalibration::IsResizing() {
    ScopedLock lock(elementLock);
    return animTimerId != 0 && extent.current != extent.target;
}

bool UIWindowsCalibration::IsTravelling() {
    ScopedLock lock(elementLock);
    return animTimerId != 0 && centre.current != centre.target;
}

UIWindowsCalibration::ETransitionType UIWindowsCalibration::GetSizeTransition() {
    ScopedLock lock(elementLock);
    return extent.transition;
}

// Meant for the GUI thread; from elsewhere the call is carried there first, so the lock is never
// held while waiting for that thread.
int UIWindowsCalibration::SetPointType(int newShape) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::SetPointType, &result, newShape))
        return result;
    ScopedLock lock(elementLock);
    if (newShape == shape)
        return 0;
    shape = newShape;
    return ApplyToPoint(false) ? 0 : kCalibrationPointFailed;
}

int UIWindowsCalibration::SetPointImage(const StringW& path) {
    int result = 0;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::SetPointImage, &result, path))
        return result;
    ScopedLock lock(elementLock);
    // Set before ApplyToPoint, which loads a file only for this shape. The file is read again even
    // if the path is unchanged.
    shape = CalibrationPointImageFile;
    imagePath = path;
    return ApplyToPoint(true) ? 0 : kCalibrationPointFailed;
}

bool UIWindowsCalibration::ApplyToPoint(bool reloadImage) {
    bool applied = false;
    if (CallOnGuiThread(GetRoot(), this, &UIWindowsCalibration::ApplyToPoint, &applied, reloadImage))
        return applied;
    ScopedLock lock(elementLock);
    {
        // The lock order is this element first, then the point; taking them the other way round
        // elsewhere could deadlock.
        ScopedLock pointLock(point->elementLock);
        if (point->shape != shape) {
            point->shape = shape;
            point->Invalidate();
        }
    }
    point->SetColor(pointColor);
    if (shape == CalibrationPointImageFile && reloadImage && point->LoadImage(imagePath) != 0)
        return false;
    // The size goes first because the centre is the position plus half the size. A failed image
    // load has already returned, leaving size and place untouched.
    point->SetSize(extent.current, true);
    point->CenterAt(centre.current);
    return true;
}

bool UIWindowsCalibration::Step(Time now) {
    bool notice = false;

    if (centre.startTime != Time()) {
        if (centre.startTime < now && now < centre.endTime) {
            centre.current = Interpolate(centre, Fraction(centre.startTime, centre.endTime, now));
        } else if (now >= centre.endTime) {
            // Later ticks find the two equal, so one arrival gives one notice.
            notice = centre.current != centre.target;
            centre.current = centre.target;
        }
    }

    if (extent.startTime != Time() && now > extent.startTime) {
        const double t = Fraction(extent.startTime, extent.endTime, now);
        if (!notice) {
            // A pulse reaches its target at t = 1, 3, 5...: a notice for each peak passed since
            // the last one. Another curve has one such moment, its end.
            const double tn = Fraction(extent.startTime, extent.endTime, lastNoticeTime);
            // The rounded-down term steps up at t = 1, 3, 5: 0.9 gives 0, 1.01 gives 1 and 2.9
            // still gives 1. Two peaks passed between ticks make a single notice.
            const bool peakPassed = std::floor((t + 1.0) * 0.5) != std::floor((tn + 1.0) * 0.5);
            notice = peakPassed && (extent.transition == TransitionPulse || tn < 1.0);
        }
        const Vector2<int> s = Interpolate(extent, t);
        extent.current = {MakeEven(s.x), MakeEven(s.y)};
        // MakeEven cannot produce an odd target such as 33, so the exact value is set once the
        // time is over; otherwise current would stay apart from target and the timer would run on.
        if (now > extent.endTime && extent.transition != TransitionPulse)
            extent.current = extent.target;
    }
    if (extent.startTime != Time() && now <= extent.startTime && now >= extent.endTime) {
        notice = notice || extent.current != extent.target;
        extent.current = extent.target;
    }

    // A pulse can sit exactly on its target for a tick; without this test that would stop the
    // timer.
    const bool pulsing = extent.transition == TransitionPulse && extent.startTime != Time();
    if (animTimerId != 0 && centre.current == centre.target && extent.current == extent.target && !pulsing) {
        StopAnimationTimer();
        notice = true;
    }
    if (notice)
        lastNoticeTime = now;

    const Vector2<int> drawnCentre{point->position.x + point->size.x / 2, point->position.y + point->size.y / 2};
    if (drawnCentre != centre.current || point->size != extent.current)
        ApplyToPoint(false);
    return notice;
}

int UIWindowsCalibration::OnTimer(int timerId) {
    bool handled = false;
    bool notice = false;
    if (animTimerId != 0 && timerId == animTimerId) {
        // Kept in a local because Step may stop the timer and set animTimerId to 0.
        handled = true;
        ScopedLock lock(elementLock);
        notice = Step(UiNow());
    }
    // Outside the lock: a subscriber on this thread runs at once and may call back in.
    if (notice)
        animationEvent.Fire(true);
    const int byDefault = UIWindows::OnTimer(timerId);  // a fade may share the id
    return handled ? 0 : byDefault;
}
