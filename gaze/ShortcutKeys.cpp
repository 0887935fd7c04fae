// The two ways to control the program without clicking on it: looking past a screen edge shows or
// hides the mode bar, and shortcut keys pressed anywhere (reported through the hook pipe) switch
// the mouse mode, click in switch mode, open the wizard and change the dwell duration.
#include <algorithm>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/SettingValues.h"
#include "gaze/CursorControl.h"
#include "gaze/DwellDisplay.h"
#include "gaze/GazeEnvironment.h"
#include "gaze/HookPipe.h"
#include "gaze/ProgramWindows.h"
#include "gaze/TessivoOverlay.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/TextEntryState.h"

namespace {

constexpr int64_t kOffScreenPauseMs = 1000;
constexpr int32_t kOffScreenFixationMs = 500;
constexpr int kZoneNear = 50;  // the zone starts this far beyond the edge...
constexpr int kZoneFar = 249;  // ...and ends this far
constexpr int32_t kDwellDurationStep = 100;
constexpr int32_t kShortestDwell = 400;
constexpr int32_t kLongestDwell = 2000;

// The middle third of the chosen edge, 50 to 249 px beyond the monitor's first or last row or
// column, in tracked-screen coordinates; an empty rectangle for "off" and unknown edges.
Rect<int> OffScreenZone(EScreenEdge edge, int width, int height) {
    const int across = width / 3;
    const int down = height / 3;
    const int xStart = width / 2 - across / 2;
    const int yStart = height / 2 - down / 2;
    Rect<int> zone;
    switch (edge) {
    case EScreenEdge::Bottom:
        zone = Rect<int>(xStart, height - 1 + kZoneNear, xStart + across - 1, height - 1 + kZoneFar);
        break;
    case EScreenEdge::Top: zone = Rect<int>(xStart, -kZoneFar, xStart + across - 1, -kZoneNear); break;
    case EScreenEdge::Left: zone = Rect<int>(-kZoneFar, yStart, -kZoneNear, yStart + down - 1); break;
    case EScreenEdge::Right:
        zone = Rect<int>(width - 1 + kZoneNear, yStart, width - 1 + kZoneFar, yStart + down - 1);
        break;
    default: return Rect<int>(0, 0, -1, -1);
    }
    return zone;
}

void FadeOut(UIWindowsRoot* window) {
    if (window)
        window->FadeTo(0);
}

}  // namespace

HookPipe* TessivoOverlay::Hooks() const {
    return services_.hookPipe ? services_.hookPipe : HookPipe::Existing();
}

void TessivoOverlay::CheckOffScreenActivation(bool gazeValid, const Vector2<double>& gaze) {
    EyeTracker* tracker = Tracker();
    const EScreenEdge edge = settings_.offScreenEdge;
    if (edge == EScreenEdge::Off || !tracker)
        return;
    const Time now = environment_->Now();
    const int64_t sinceLast = now.MillisecondsSince(lastOffScreenActivation);
    if (sinceLast < 0 || sinceLast <= kOffScreenPauseMs || !gazeValid)
        return;
    ProgramWindows& windows = *windows_;
    if (IsWindowShown(windows.Wizard()) || tracker->IsUserMouseHoldActive())
        return;
    const Rect<int>& m = screen.bounds;
    const Rect<int> zone = OffScreenZone(edge, m.right - m.left + 1, m.bottom - m.top + 1);
    if (zone.right < zone.left)
        return;

    if (zone.Contains(gaze.Round()) && dwell_->IsIconVisible()) {
        dwell_->Hide(nullptr);
        pointer.DropDwell();
    }

    Fixation fixation;
    if (!tracker->GetFixationAtGaze(fixation) || !zone.Contains(fixation.centre.Round()) ||
        fixation.durationMs < kOffScreenFixationMs)
        return;
    UIWindowsRoot* modeBar = windows.ModeBar();
    if (!modeBar)
        return;
    if (!IsWindowShown(modeBar)) {
        lastOffScreenActivation = now;
        modeBar->Show(ShowDefaultMode);
        FadeOut(windows.SettingsWindow());
    } else if (modeBar->gazeActivationEnabled) {
        lastOffScreenActivation = now;
        modeBar->FadeTo(0);
    }
}

void TessivoOverlay::OnHookMessage() {
    // The reader takes the next message only when every listener returned. Waiting for this busy
    // GUI thread at each mouse move the hooks report let the pipe fill, and a key pressed then was
    // lost: a switch user's click.
    HookPipe* hooks = Hooks();
    if (!hooks || hooks->Current().kind != HookMessage::KeyDown)
        return;
    const auto key = static_cast<int32_t>(hooks->Current().virtualKey);
    MakeMarshalledCallback<UIWindowsRoot>(this, this, &TessivoOverlay::OnHookKey, key)->Invoke(false);
}

void TessivoOverlay::OnHookKey(int32_t key) {
    ConfigStore& store = Store();
    auto matches = [&store, key](EID id) {
        const int32_t code = store.GetInt(id);
        return code != 0 && code == key;
    };
    // Typing into the program's own edits and recording a shortcut never trigger shortcuts, but
    // the switch is a switch user's click: without it the OK or Close of that box is out of reach.
    const bool switchClick =
        matches(ShortcutKeycodeActivate) && GetActivationMethod(store) == EActivationMethod::Switch;
    if (!switchClick && (ShortcutRecorderActive.load() != 0 || VisibleEditCount.load() != 0))
        return;
    ProgramWindows& windows = *windows_;

    if (matches(ShortcutKeycodePause)) {
        SetMouseMode(store, GetMouseMode(store) == EMouseMode::Paused ? EMouseMode::MoveOnly : EMouseMode::Paused);
    } else if (matches(ShortcutKeycodeActivate)) {
        EyeTracker* tracker = Tracker();
        if (tracker && !tracker->IsUserMouseHoldActive() && GetActivationMethod(store) == EActivationMethod::Switch)
            SwitchActivation();
    } else if (matches(ShortcutKeycodeSingleClick)) {
        SetMouseMode(store, EMouseMode::LeftClick);
    } else if (matches(ShortcutKeycodeDoubleClick)) {
        SetMouseMode(store, EMouseMode::DoubleClick);
    } else if (matches(ShortcutKeycodePosGuide)) {
        windows.OpenWizardAtPositionGuide();
        FadeOut(windows.SettingsWindow());
        FadeOut(windows.ModeBar());
    } else if (matches(ShortcutKeycodeCalibration)) {
        windows.OpenWizardCalibration();
        FadeOut(windows.SettingsWindow());
    } else if (matches(ShortcutKeycodeDecDwellDuration)) {
        if (GetMouseMode(store) != EMouseMode::Paused)
            store.SetInt(MouseDwellDuration,
                         std::max(store.GetInt(MouseDwellDuration) - kDwellDurationStep, kShortestDwell));
    } else if (matches(ShortcutKeycodeIncDwellDuration)) {
        if (GetMouseMode(store) != EMouseMode::Paused)
            store.SetInt(MouseDwellDuration,
                         std::min(store.GetInt(MouseDwellDuration) + kDwellDurationStep, kLongestDwell));
    }
}

void TessivoOverlay::SwitchActivation() {
    EyeTracker* tracker = Tracker();
    Vector2<double> gaze{kNoValue, kNoValue};
    // Before the first sample the filtered point is (0, 0), which no tracker reports as a gaze.
    // Without a gaze point the key has nothing to act on: a click would land in the screen's
    // corner, and a request would wait for whatever control the user looks at next.
    if (!tracker->GetGazePoint(gaze) || !IsUsable(gaze))
        return;
    const TrackedScreen tracked = GetTrackedScreen();
    const TrackedPixel gazePixel = tracked.Round({gaze});
    ProgramWindows& windows = *windows_;
    if (IsWindowShown(windows.SettingsWindow()) || IsWindowShown(windows.Wizard()) ||
        IsWindowShown(windows.ModeBar()) || windows.AccessButtonHitTest(tracked.ToVirtual(gazePixel).xy)) {
        // The control under the gaze takes the request on its next tick.
        tracker->RequestSwitchActivation();
        return;
    }
    if (GetMouseMode(Store()) != EMouseMode::Paused)
        Click(gazePixel);
}
