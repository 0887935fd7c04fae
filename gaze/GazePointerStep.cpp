// The gaze overlay's tick: keep-alive of a present user, the gaze marker, the pointer step with
// dwell and blink clicks, and the click itself by the mouse mode.
#include <algorithm>
#include <cmath>

#include "core/ConfigStore.h"
#include "gaze/CursorControl.h"
#include "gaze/DwellDisplay.h"
#include "gaze/GazeEnvironment.h"
#include "gaze/ProgramWindows.h"
#include "gaze/TessivoOverlay.h"
#include "gaze/TheGrid2Support.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/ClickSound.h"

namespace {

constexpr int64_t kKeepAwakeIntervalSeconds = 10;
constexpr unsigned kScreenSaverNudgeMs = 100;
constexpr double kMarkerMoveThreshold = 1.0;
constexpr int32_t kGazeLostMs = 80;

enum MouseModes : int32_t { Paused = 0, MoveOnly = 1, LeftClick = 2, LeftDrag = 3, DoubleClick = 4 };
enum ActivationMethods : int32_t { ByDwell = 0, ByBlink = 1, BySwitch = 2 };

bool HasEyePosition(const TrackingStatus& status) {
    return !status.left.relativePosition.IsAllNaN() || !status.right.relativePosition.IsAllNaN();
}

}  // namespace

int TessivoOverlay::GazeTick() {
    KeepCalibration();
    KeepUserPresent();

    Vector2<double> gaze{kNoValue, kNoValue};
    EyeTracker* tracker = Tracker();
    const bool valid = tracker && tracker->GetGazePoint(gaze);
    UpdateGazeMarker(valid, gaze);
    if (valid)
        PointerStep(gaze);
    CheckOffScreenActivation(valid, gaze);
    DropDwellWhenGazeLost(valid);

    return UIWindowsRoot::GazeTick();
}

void TessivoOverlay::KeepUserPresent() {
    EyeTracker* tracker = Tracker();
    GazeSample latest;
    if (!tracker || !tracker->GetLatestSample(latest) || !Store().GetBool(StartedByUser) ||
        !HasEyePosition(tracker->GetTrackingStatus()))
        return;

    // One nudge at a time: while the screen saver runs every tick gets here, and the queue must
    // not grow with them.
    CursorControl& cursor = Cursor();
    Vector2<int> pointer;
    if (environment_->IsScreenSaverRunning() && !cursor.HasPendingCommands() && cursor.GetPointerPosition(pointer)) {
        cursor.MoveTo({pointer.x + 1, pointer.y});
        cursor.Delay(kScreenSaverNudgeMs);
        cursor.MoveTo({pointer.x - 1, pointer.y});
        cursor.Delay(kScreenSaverNudgeMs);
        cursor.MoveTo(pointer);
    }

    const Time now = environment_->Now();
    if (now.SecondsSince(lastExecutionStateRefresh) > kKeepAwakeIntervalSeconds) {
        lastExecutionStateRefresh = now;
        environment_->KeepDisplayAwake();
    }
}

void TessivoOverlay::UpdateGazeMarker(bool valid, const Vector2<double>& gaze) {
    const bool owned = dwell_->IsOwner(nullptr);
    if (valid && IsWindowShown(ProgramWindows::Current().DimmingBox()) && !owned) {
        if (gaze != gazeMarker && (gazeMarker.HasNaN() || Distance(gaze, gazeMarker) > kMarkerMoveThreshold)) {
            gazeMarker = gaze;
            Invalidate();
        }
    } else if (!gazeMarker.HasNaN()) {
        gazeMarker = {kNoValue, kNoValue};
        Invalidate();
    }
}

void TessivoOverlay::DropDwellWhenGazeLost(bool valid) {
    EyeTracker* tracker = Tracker();
    if (valid || !tracker || !dwell_->IsIconVisible() || tracker->GetMsSinceValidGaze() < kGazeLostMs)
        return;
    dwell_->Hide(this);
    dwellStartTime = Time();
    lastFixationStart = Time();
}

Vector2<int> TessivoOverlay::TrackedScreenOrigin() const {
    EyeTracker* tracker = Tracker();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    const Rect<int> tracked = api ? api->getScreen().bounds : screen.bounds;
    return {tracked.left, tracked.top};
}

Vector2<int> TessivoOverlay::ToScreenInside(const Vector2<int>& p) const {
    const Rect<int>& m = screen.bounds;
    return {std::max(m.left, std::min(p.x + m.left, m.right - 1)),
            std::max(m.top, std::min(p.y + m.top, m.bottom - 1))};
}

void TessivoOverlay::PointerStep(const Vector2<double>& gaze) {
    ConfigStore& store = Store();
    CursorControl& cursor = Cursor();
    EyeTracker* tracker = Tracker();
    const int32_t mode = store.GetInt(MouseMode);
    if (!tracker || (cursor.IsLeftButtonHeld() && mode != LeftDrag))
        return;
    ProgramWindows& windows = ProgramWindows::Current();
    if (IsWindowShown(windows.Wizard()) || IsWindowShown(windows.SettingsWindow()) || IsWindowShown(windows.ModeBar()))
        return;
    if (mode == Paused)
        return;
    const int64_t sinceUser = environment_->Now().MillisecondsSince(cursor.GetLastUserActivity());
    if (sinceUser < 0 || sinceUser < store.GetInt(MouseIdleDelay))
        return;

    const Vector2<int> target = ToScreenInside(gaze.Round());
    // While the gaze is on The Grid 2, its support snaps, clicks and parks the pointer itself.
    if (TheGrid2Support* grid = Grid(); grid && grid->HandleGaze())
        return;

    Vector2<int> pointer;
    if (!cursor.GetPointerPosition(pointer) ||
        std::hypot(static_cast<double>(pointer.x) - target.x, static_cast<double>(pointer.y) - target.y) >
            static_cast<double>(store.GetInt(MouseMoveDeadArea)))
        cursor.MoveTo(target);

    Fixation fixation;
    const bool hasFixation = tracker->GetLastFixation(fixation);
    if (mode < LeftClick || !hasFixation) {
        // A blink seen now must not click later, when clicking is switched on.
        BlinkEvent blink;
        if (tracker->GetBlink(blink))
            lastBlinkTime = blink.time;
        return;
    }
    switch (store.GetInt(ActivationMethod)) {
    case ByDwell: DwellStep(fixation); break;
    case ByBlink: BlinkStep(); break;
    default: break;  // the switch key clicks from the hook pipe
    }
}

void TessivoOverlay::DwellStep(const Fixation& fixation) {
    const Vector2<int> point = ToScreenInside(fixation.centre.Round());
    const Vector2<int> origin = TrackedScreenOrigin();
    const Vector2<int> rel{point.x - origin.x, point.y - origin.y};

    if (fixation.start != lastFixationStart) {
        // The program's own windows and the access button do their own gaze activation; the
        // fixation is looked at again on the next tick.
        if (environment_->IsOwnWindowAt(point) || ProgramWindows::Current().AccessButtonHitTest(point))
            return;
        dwell_->StartDwellAt(rel, this);
        lastFixationStart = fixation.start;
        dwellStartTime = environment_->Now();
        return;
    }

    if (!dwell_->IsOwner(this))
        return;
    dwell_->MoveTo(rel, this);
    EyeTracker* tracker = Tracker();
    if ((tracker->activationFlags.load() & EyeTracker::kActivateByDwell) == 0 || dwellStartTime == Time())
        return;
    const int64_t elapsed = environment_->Now().MillisecondsSince(dwellStartTime);
    const int32_t due = static_cast<int32_t>(tracker->dwellStartDelayMs + tracker->dwellDurationMs);
    if (elapsed < 0 || elapsed <= due)
        return;
    dwellStartTime = Time();
    Click(rel);
}

void TessivoOverlay::BlinkStep() {
    BlinkEvent blink;
    if (!Tracker()->GetBlink(blink) || blink.time == lastBlinkTime)
        return;
    lastBlinkTime = blink.time;
    const Vector2<int> point = blink.point.Round();
    const Vector2<int> origin = TrackedScreenOrigin();
    if (ProgramWindows::Current().AccessButtonHitTest({point.x + origin.x, point.y + origin.y}))
        return;
    Click(point);
}

void TessivoOverlay::Click(Vector2<int> point) {
    ConfigStore& store = Store();
    if (store.GetInt(ActivationMethod) == ByBlink)
        PlayClickSound();
    const Rect<int>& m = screen.bounds;
    const Vector2<int> target{std::clamp(point.x + m.left, m.left, m.right),
                              std::clamp(point.y + m.top, m.top, m.bottom)};
    CursorControl& cursor = Cursor();
    cursor.MoveTo(target);
    switch (store.GetInt(MouseMode)) {
    case LeftClick: cursor.LeftClick(); break;
    case LeftDrag:
        // A second dwell while dragging drops what is dragged: nothing else releases the button.
        if (cursor.IsLeftButtonHeld())
            cursor.LeftUp();
        else
            cursor.LeftDown();
        break;
    case DoubleClick: cursor.DoubleClick(); break;
    default: break;  // move only
    }
}
