#include "ui/UIWindowsControl.h"

#include "core/ScreenInfo.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/ClickSound.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UiClock.h"

CallbackList ControlActivatedEvent;
CallbackList ControlGazeActivatedEvent;

namespace {

constexpr int kHighlightIntervalMs = 20;
constexpr uint8_t kFullHighlight = 255;

Vector2<double> TrackedScreenOrigin(EyeTrackerAPI& api) {
    ScreenInfo screen = api.getScreen();
    return {static_cast<double>(screen.bounds.left), static_cast<double>(screen.bounds.top)};
}

// Points of the tracker are tracked-screen pixels; controls live in virtual-screen pixels.
Vector2<int> OnScreen(const Vector2<double>& trackedPoint, const Vector2<double>& screenOrigin) {
    return (trackedPoint + screenOrigin).Round();
}

}  // namespace

UIWindowsControl::UIWindowsControl() = default;

UIWindowsControl::~UIWindowsControl() {
    // A still marker of a control that goes away would otherwise stay on the screen, and the
    // overlay would keep the address of a control that no longer exists as its owner.
    ReleaseDwellIcon();
}

UIWindows* UIWindowsControl::CommandTarget() {
    return owner ? owner : GetRoot();
}

// ---- Activation ----

void UIWindowsControl::Activate() {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing())
        overlay->Hide(nullptr);
    UIWindowsControl* source = this;
    ControlActivatedEvent.FireWithArgs(&source);
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
}

void UIWindowsControl::GazeActivate() {
    if (IsGazeBlocked())
        return;
    UIWindowsControl* source = this;
    ControlGazeActivatedEvent.FireWithArgs(&source);
    if (UIWindows* target = CommandTarget())
        target->OnGazeCommand(this, commandId);
}

bool UIWindowsControl::IsGazeBlocked() const {
    return (locked && !ignoreLock) || gazeBlocked;
}

bool UIWindowsControl::GetDwellPoint(const Vector2<int>&, Vector2<int>& out) {
    out = {size.x / 2, size.y / 2};
    return true;
}

Rect<int> UIWindowsControl::GetDwellArea() {
    return GetScreenRect().Grow(dwellMargins);
}

bool UIWindowsControl::IsShownInScope() {
    return IsShown() && AreAncestorsVisible() && IsInModalScope();
}

bool UIWindowsControl::IsOwnWindowAt(const Vector2<int>& screenPoint) {
    UIWindowsRoot* root = GetRoot();
    HWND window = root ? root->hwnd.load() : nullptr;
    return window && WindowFromPoint(POINT{screenPoint.x, screenPoint.y}) == window;
}

// ---- Highlight ----

bool UIWindowsControl::IsHot() {
    if (commandId == 0 || !IsEnabled() || !IsShownInScope() || IsFadingOut())
        return false;
    if (HasControlFlag(ControlHovered))
        return true;
    EyeTracker* tracker = EyeTracker::Existing();
    if (!tracker || IsGazeBlocked())
        return false;
    EyeTrackerAPI* api = tracker->Api();
    UIWindowsRoot* root = GetRoot();
    if (!api || !root || !root->gazeActivationEnabled || (tracker->activationFlags.load() & EyeTracker::kUserMouseHold))
        return false;
    Vector2<double> gaze;
    if (!tracker->GetGazePoint(gaze))
        return false;
    return GetDwellArea().Contains(OnScreen(gaze, TrackedScreenOrigin(*api)));
}

void UIWindowsControl::StopHighlightTimer() {
    if (highlightTimer == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, highlightTimer);
    highlightTimer = 0;
}

void UIWindowsControl::HighlightOn() {
    if (highlightLevel != kFullHighlight) {
        highlightLevel = kFullHighlight;
        Invalidate();
    }
    UIWindowsRoot* root = GetRoot();
    if (!HasControlFlag(ControlInHoverList) && root) {
        root->AddHover(this);
        controlFlags |= ControlInHoverList;
    }
    StopHighlightTimer();
}

void UIWindowsControl::StartHighlightFade() {
    if (highlightTimer != 0 || highlightLevel == 0 || !IsShownInScope())
        return;
    if (UIWindowsRoot* root = GetRoot())
        highlightTimer = root->StartTimer(this, kHighlightIntervalMs);
}

int UIWindowsControl::OnTimer(int timerId) {
    const bool highlightTick = highlightTimer != 0 && timerId == highlightTimer;
    if (highlightTick) {
        if (highlightLevel > highlightStep) {
            highlightLevel = static_cast<uint8_t>(highlightLevel - highlightStep);
        } else {
            highlightLevel = 0;
            StopHighlightTimer();
        }
        Invalidate();
    }
    // The fade of the element may run on the same shared timer.
    int base = UIWindows::OnTimer(timerId);
    return highlightTick ? 0 : base;
}

int UIWindowsControl::OnMouseMove(const Vector2<int>& point) {
    UIWindows::OnMouseMove(point);
    const bool inside = 0 <= point.x && point.x <= size.x - 1 && 0 <= point.y && point.y <= size.y - 1;
    if (inside)
        controlFlags |= ControlHovered;
    else
        controlFlags &= ~ControlHovered;
    if (IsHot()) {
        HighlightOn();
        return 0;
    }
    return EventNotHandled;
}

int UIWindowsControl::OnMouseLeave() {
    controlFlags &= ~ControlHovered;
    if (!IsHot())
        StartHighlightFade();
    controlFlags &= ~ControlInHoverList;
    return 0;
}

int UIWindowsControl::OnHide() {
    // A hidden control cannot be dwelt on: its icon goes now, not at the next gaze tick.
    ReleaseDwellIcon();
    if (IsDwelling())
        dwell.Drop();
    StopHighlightTimer();
    if (UIWindowsRoot* root = GetRoot())
        root->RemoveHover(this);
    controlFlags &= ~(ControlHovered | ControlInHoverList);
    highlightLevel = 0;
    return UIWindows::OnHide();
}

void UIWindowsControl::SetEnabled(bool enabled) {
    if (enabled == IsEnabled())
        return;
    if (enabled) {
        controlFlags |= ControlEnabled;
    } else {
        controlFlags &= ~ControlEnabled;
        UIWindowsRoot* root = GetRoot();
        if (root && root->focusElement == this) {
            OnKillFocus();
            root->focusElement = nullptr;
        }
    }
    Invalidate();
}

// ---- Gaze activation ----

int UIWindowsControl::GazeTick() {
    if (IsHot())
        HighlightOn();
    else
        StartHighlightFade();
    RunGazeActivation();
    UIWindows::GazeTick();
    return 0;
}

int UIWindowsControl::CancelDwell() {
    AbandonDwell();
    return UIWindows::CancelDwell();
}

bool UIWindowsControl::MayTakeGaze(EyeTracker& tracker) {
    UIWindowsRoot* root = GetRoot();
    return root && root->gazeActivationEnabled && !IsGazeBlocked() && IsShownInScope() &&
           HasControlFlag(ControlGazeEnabled) && !(tracker.activationFlags.load() & EyeTracker::kUserMouseHold) &&
           IsEnabled();
}

bool UIWindowsControl::ReadGaze(EyeTracker& tracker, GazeView& view) {
    EyeTrackerAPI* api = tracker.Api();
    if (!api || !tracker.GetGazePoint(view.gaze) || !tracker.GetLastFixation(view.fixation) ||
        view.fixation.last.HasNaN())
        return false;
    view.screenOrigin = TrackedScreenOrigin(*api);
    return true;
}

void UIWindowsControl::RunGazeActivation() {
    EyeTracker* tracker = EyeTracker::Instance();
    GazeView view;
    if (!tracker || !MayTakeGaze(*tracker) || !ReadGaze(*tracker, view)) {
        AbandonDwell();
        return;
    }
    if (!GetDwellArea().Contains(OnScreen(view.fixation.last, view.screenOrigin))) {
        LeaveDwell();
        return;
    }
    // A new fixation starts a new dwell, and only a new one: a spent dwell waits for it.
    bool iconShown = false;
    if (!dwell.Belongs(view.fixation.start)) {
        iconShown = IsDwelling();
        dwell.Drop();
    }
    // A dwell started now is judged from the next tick on, once the icon has been handed to it.
    if (!dwell.HasFixation()) {
        // The earlier fixation's icon must not outlive its dwell.
        if (!StartDwell(*tracker, view) && iconShown)
            HideDwellIcon();
        return;
    }
    ContinueDwell(*tracker, view);
}

bool UIWindowsControl::StartDwell(EyeTracker& tracker, const GazeView& view) {
    const Vector2<double> gaze = view.gaze + view.screenOrigin;
    const Vector2<int> gazePixel = gaze.Round();
    // Another window over the control at the gaze point.
    if (GetScreenRect().Contains(gazePixel) && !IsOwnWindowAt(gazePixel))
        return false;
    const Vector2<int> position = GetScreenPosition();
    const Vector2<int> relative(gaze.x - position.x, gaze.y - position.y);
    if (!GetDwellPoint(relative, dwellPoint))
        return false;
    const Vector2<int> target(dwellPoint.x + position.x, dwellPoint.y + position.y);
    if (!IsOwnWindowAt(target))
        return false;

    const Vector2<int> iconPoint(target.x - view.screenOrigin.x, target.y - view.screenOrigin.y);
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance()) {
        if (tracker.activationFlags.load() & EyeTracker::kActivateByDwell)
            overlay->StartDwellAt(iconPoint, this);  // the countdown
        else
            overlay->ShowMarkerAt(iconPoint, this);  // blink and switch wait for the user
    }
    dwell.Start(view.fixation.start, UiNow());
    // A blink from before the dwell is not aimed at this control.
    if (handledBlinkTime == Time()) {
        BlinkEvent pending;
        handledBlinkTime = tracker.GetBlink(pending) ? pending.time : Time();
    }
    return true;
}

void UIWindowsControl::ContinueDwell(EyeTracker& tracker, const GazeView& view) {
    if (!IsDwelling())
        return;
    const uint8_t method = tracker.activationFlags.load();
    const DwellTiming timing{tracker.dwellStartDelayMs.load(), tracker.dwellDurationMs.load()};
    BlinkEvent blink;
    if ((method & EyeTracker::kActivateByDwell) && dwell.IsDue(UiNow(), timing)) {
        UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing();
        // The icon handed over at the dwell's start may not have reached the overlay's thread yet
        // (its first showing makes the window): the dwell waits for it rather than being spent
        // unseen, which would drop the activation for as long as the fixation lasts.
        if (overlay && overlay->IsClaimPending(this))
            return;
        // The fixation stays recorded, so it activates once; the next fixation dwells anew.
        dwell.Spend();
        handledBlinkTime = Time();
        if (overlay && overlay->IsOwner(this)) {
            // Released before the activation, which may delete this control.
            HideDwellIcon();
            GazeActivate();
        }
    } else if ((method & EyeTracker::kActivateByBlink) && tracker.GetBlink(blink)) {
        if (GetDwellArea().Contains(OnScreen(blink.point, view.screenOrigin)) && blink.time != handledBlinkTime) {
            HideDwellIcon();
            dwell.Spend();
            handledBlinkTime = Time();
            GazeActivate();
            PlayClickSound();
        }
    } else if ((method & EyeTracker::kActivateBySwitch) && tracker.TakeSwitchActivation()) {
        HideDwellIcon();
        dwell.Spend();
        handledBlinkTime = Time();
        GazeActivate();
    }
}

void UIWindowsControl::LeaveDwell() {
    if (IsDwelling()) {
        HideDwellIcon();
        handledBlinkTime = Time();
    }
    dwell.Drop();
}

void UIWindowsControl::AbandonDwell() {
    if (!IsDwelling())
        return;
    HideDwellIcon();
    dwell.Drop();
}

void UIWindowsControl::HideDwellIcon() {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing())
        overlay->Hide(this);
}

// IsOwner may not yet see a dwell whose icon is still on its way to the overlay: IsDwelling does.
void UIWindowsControl::ReleaseDwellIcon() {
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing();
    if (overlay && (IsDwelling() || overlay->IsOwner(this)))
        overlay->Hide(this);
}
