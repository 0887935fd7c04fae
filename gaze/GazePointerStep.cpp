// The gaze overlay's tick, the host of the gaze pointer: it reads the tracker and the pointer into
// a frame, runs the pointer's step with the settings of the last change notice and hands the
// actions to cursor injection and the dwell display. Also the keep-alive of a present user and the
// gaze marker.
#include <cmath>

#include "core/ThreadCheck.h"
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

// Compared with a strict greater-than, so a refresh comes only once more than ten seconds have
// passed.
constexpr int64_t kKeepAwakeIntervalSeconds = 10;
constexpr unsigned kScreenSaverNudgeMs = 100;
constexpr int64_t kScreenSaverCheckMs = 1000;
constexpr double kMarkerMoveThreshold = 1.0;

// One eye is enough: a user with one eye covered still counts as present. A position is missing
// only when all its components are NaN, so a partly known one counts too.
bool HasEyePosition(const TrackingStatus& status) {
    return !status.left.relativePosition.IsAllNaN() || !status.right.relativePosition.IsAllNaN();
}

}  // namespace

// The screen questions of the pointer step, answered by the overlay's parts.
class TessivoOverlay::PointerSurroundings final : public GazePointer::Surroundings {
public:
    explicit PointerSurroundings(TessivoOverlay& overlay) : overlay_(overlay) {}
    bool IsOwnWindowAt(const VirtualPixel& p) override { return overlay_.environment_->IsOwnWindowAt(p.xy); }
    bool IsAccessButtonAt(const VirtualPixel& p) override { return overlay_.windows_->AccessButtonHitTest(p.xy); }
    // With no grid object the answer is false and HandleGaze is not called.
    bool GridTakesGaze() override {
        TheGrid2Support* grid = overlay_.Grid();
        return grid && grid->HandleGaze();
    }
    bool ReadPointer(VirtualPixel& out) override { return overlay_.Cursor().GetPointerPosition(out.xy); }

private:
    // A plain reference suffices because GazeTick builds this object on its stack for a single
    // step, so the overlay outlives it.
    TessivoOverlay& overlay_;
};

int TessivoOverlay::GazeTick() {
    TESSIVO_CHECK_THREAD(OnGuiThreadOrDetached());
    KeepCalibration();
    KeepUserPresent();

    EyeTracker* tracker = Tracker();
    PointerFrame frame;
    if (tracker)
        ReadFrame(*tracker, frame);
    // Runs without a tracker too: the frame then keeps its default values, so the marker and the
    // off-screen check below still get their turn while the pointer step is skipped.
    UpdateGazeMarker(frame.gazeValid, frame.gaze.xy);
    if (tracker) {
        PointerSurroundings surroundings(*this);
        Perform(pointer.Step(frame, settings_, GetTrackedScreen(), surroundings));
    }
    CheckOffScreenActivation(frame.gazeValid, frame.gaze.xy);

    return UIWindowsRoot::GazeTick();
}

void TessivoOverlay::ReadFrame(EyeTracker& tracker, PointerFrame& frame) {
    CursorControl& cursor = Cursor();
    frame.now = environment_->Now();
    frame.gazeValid = tracker.GetGazePoint(frame.gaze.xy);
    frame.hasFixation = tracker.GetLastFixation(frame.fixation);
    frame.hasBlink = tracker.GetBlink(frame.blink);
    // Zero while the gaze is valid; the tracker is asked for the gap only when this tick has no
    // gaze point.
    frame.msSinceValidGaze = frame.gazeValid ? 0 : tracker.GetMsSinceValidGaze();
    frame.lastUserInput = cursor.GetLastUserActivity();
    frame.leftButtonHeld = cursor.IsLeftButtonHeld();
    ProgramWindows& windows = *windows_;
    frame.windowInTheWay =
        IsWindowShown(windows.Wizard()) || IsWindowShown(windows.SettingsWindow()) || IsWindowShown(windows.ModeBar());
    frame.dwellIconVisible = dwell_->IsIconVisible();
    frame.dwellIconOurs = dwell_->IsOwner(this);
}

// The tracker's own screen bounds come first; the overlay's screen is the fallback when there is
// no tracker or it has no API object.
TrackedScreen TessivoOverlay::GetTrackedScreen() const {
    EyeTracker* tracker = Tracker();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    return TrackedScreen(api ? api->getScreenBounds() : screen.bounds);
}

// Carries out one set of actions in a fixed order: pointer move, dwell icon, then click. The dwell
// calls pass this overlay as the owner, the same identity ReadFrame asks about.
void TessivoOverlay::Perform(const PointerActions& actions) {
    CursorControl& cursor = Cursor();
    if (actions.move)
        cursor.MoveTo(actions.moveTo.xy);
    switch (actions.icon) {
    case EDwellIconAction::Start: dwell_->StartDwellAt(actions.iconAt.xy, this); break;
    case EDwellIconAction::Follow: dwell_->MoveTo(actions.iconAt.xy, this); break;
    case EDwellIconAction::Hide: dwell_->Hide(this); break;
    case EDwellIconAction::None: break;
    }
    if (!actions.click)
        return;
    if (actions.clickSound)
        PlayClickSound();
    // The click has its own target, which need not be moveTo, so the pointer goes there before any
    // button event is issued. With None the move and the sound still happen, but no button does.
    cursor.MoveTo(actions.clickAt.xy);
    switch (actions.buttons) {
    case EPointerButtons::LeftClick: cursor.LeftClick(); break;
    case EPointerButtons::LeftDown: cursor.LeftDown(); break;
    case EPointerButtons::LeftUp: cursor.LeftUp(); break;
    case EPointerButtons::DoubleClick: cursor.DoubleClick(); break;
    case EPointerButtons::None: break;
    }
}

// A click from outside the tick: ClickAt works out the actions without a frame, and Perform
// carries them out just as it does those of a step. The held state of the left button goes in
// because it can decide which button event results.
void TessivoOverlay::Click(const TrackedPixel& point) {
    Perform(GazePointer::ClickAt(point, Cursor().IsLeftButtonHeld(), settings_, GetTrackedScreen()));
}

void TessivoOverlay::KeepUserPresent() {
    EyeTracker* tracker = Tracker();
    GazeSample latest;
    if (!tracker || !settings_.startedByUser || !tracker->GetLatestSample(latest) ||
        !HasEyePosition(tracker->GetTrackingStatus()))
        return;

    // One nudge at a time: while the screen saver runs every tick gets here, and the queue must
    // not grow with them.
    CursorControl& cursor = Cursor();
    const Time now = environment_->Now();
    Vector2<int> pointer;
    // The pending check stands first, so the screen saver is not even asked while a nudge is still
    // queued. A pointer at (500, 300) goes to 501, waits 100 ms, goes to 499, waits again and ends
    // at 500, where the user left it.
    if (!cursor.HasPendingCommands() && IsScreenSaverRunning(now) && cursor.GetPointerPosition(pointer)) {
        cursor.MoveTo({pointer.x + 1, pointer.y});
        cursor.Delay(kScreenSaverNudgeMs);
        cursor.MoveTo({pointer.x - 1, pointer.y});
        cursor.Delay(kScreenSaverNudgeMs);
        cursor.MoveTo(pointer);
    }

    // Independent of the nudge: the display is kept awake whether or not a screen saver runs.
    if (now.SecondsSince(lastExecutionStateRefresh) > kKeepAwakeIntervalSeconds) {
        lastExecutionStateRefresh = now;
        environment_->KeepDisplayAwake();
    }
}

bool TessivoOverlay::IsScreenSaverRunning(Time now) {
    // Asked once a second, not at every sample: the answer only decides when the next nudge comes.
    const int64_t sinceCheck = now.MillisecondsSince(screenSaverChecked_);
    // A default time means never asked. A negative gap means the clock went back; without that
    // test the old answer would stand until the clock caught up. At 999 ms the stored answer is
    // reused, at 1000 ms it is renewed.
    if (screenSaverChecked_ == Time() || sinceCheck < 0 || sinceCheck >= kScreenSaverCheckMs) {
        screenSaverChecked_ = now;
        screenSaverRunning_ = environment_->IsScreenSaverRunning();
    }
    return screenSaverRunning_;
}

// A NaN gazeMarker means no marker is set, so an invalid gaze then needs no work and no repaint.
void TessivoOverlay::UpdateGazeMarker(bool valid, const Vector2<double>& gaze) {
    if (!valid && gazeMarker.HasNaN())
        return;
    const bool owned = dwell_->IsOwner(nullptr);
    if (valid && IsWindowShown(windows_->DimmingBox()) && !owned) {
        // The distance is taken from the marker's last stored spot, not from the previous gaze, so
        // slow drift adds up until it counts. From (100, 100), a gaze at (101, 100) is exactly 1.0
        // away and changes nothing; (101, 101) is about 1.41 away and moves it. The NaN test is
        // needed because a comparison with a NaN distance is false, which would keep the first
        // marker from appearing.
        if (gaze != gazeMarker && (gazeMarker.HasNaN() || Distance(gaze, gazeMarker) > kMarkerMoveThreshold)) {
            gazeMarker = gaze;
            Invalidate();
        }
    } else if (!gazeMarker.HasNaN()) {
        // Clearing to NaN makes later ticks skip this branch, so removing the marker costs one
        // repaint.
        gazeMarker = {kNoValue, kNoValue};
        Invalidate();
    }
}
