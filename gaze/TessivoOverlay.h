// The gaze overlay: an invisible, click-through, topmost layered window over the active screen
// whose GUI thread does the gaze work. After every pass of the tracker manager its `GazeTick`
// keeps the profile's calibration in step with the tracker, keeps a present user's display awake,
// moves the pointer to the gaze and clicks on dwell or blink. It also copies the gaze settings
// into the tracker manager and the dwell icon, hears raw mouse input (the user's own moves),
// display, power and device changes, keeps the program's windows in their z-order and fades the
// dimming box, and draws a small gaze marker while the dimming box is shown.
//
// Threads: everything runs on the overlay's GUI thread (the tick and every listener are marshalled
// there), except the settings handler's first run on the constructing thread. Pointer input goes
// only through cursor injection, whose calls merely queue; calls into the dwell icon are posted.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Singleton.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "tracking/GazeRecords.h"
#include "ui/UIWindowsRoot.h"

class ConfigStore;
class CursorControl;
class DwellDisplay;
class EyeTracker;
class GazeEnvironment;
class HookPipe;
class PowerSourceRecorder;
class TheGrid2Support;
class UIWindowsImage;

class TessivoOverlay : public UIWindowsRoot, public Singleton<TessivoOverlay> {
public:
    // What the overlay works with; a null member means the program's own (the singletons, the
    // dwell overlay, the real system calls). Tests hand in their own.
    struct Services {
        EyeTracker* tracker = nullptr;
        CursorControl* cursor = nullptr;
        ConfigStore* store = nullptr;
        DwellDisplay* dwell = nullptr;
        GazeEnvironment* environment = nullptr;
        HookPipe* hookPipe = nullptr;
        TheGrid2Support* grid = nullptr;
        PowerSourceRecorder* powerRecorder = nullptr;  // null: the usage recorder's factory
    };

    // The process-wide overlay is Instance() (created on first call; null only when out of memory)
    // or Existing(); it goes with its window, not by DestroyInstance.

    TessivoOverlay();
    explicit TessivoOverlay(const Services& services);
    ~TessivoOverlay() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    int GazeTick() override;
    int OnTimer(int timerId) override;
    StringW GetWindowTitle() override;
    bool OnPowerBroadcast(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnDeviceChange(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnInput(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool OnDisplayChange(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCreate() override;
    void OnDestroy() override;

    // The settings handler: applies every gaze setting, whichever changed.
    void ApplySettings();
    void ApplyPowerState();
    // Keeps the program's windows in their z-order and fades the dimming box; on every window
    // state change and every 500 ms.
    void UpdateStacking();
    // One step of the gaze pointer for a valid gaze point (tracked-screen coordinates).
    void PointerStep(const Vector2<double>& gaze);
    // One gaze click at a point in tracked-screen coordinates, by the mouse mode.
    void Click(Vector2<int> point);
    // Shows or hides the mode bar when the user looks past the chosen screen edge for half a second.
    void CheckOffScreenActivation(bool gazeValid, const Vector2<double>& gaze);
    // Listener of the hook pipe, on its reader thread: carries a key press to OnHookKey on the GUI
    // thread and lets everything else pass without waiting for that thread.
    void OnHookMessage();
    // The shortcut keys: a key pressed anywhere on the desktop.
    void OnHookKey(int32_t key);
    // Listener of The Grid 2 support: paints the cells of the grid it found.
    void OnGridChanged();

    UIWindowsImage* gridImage = nullptr;  // owned by the element tree
    Time dwellStartTime;                  // 0: no dwell pending
    Time lastFixationStart;
    Time lastOffScreenActivation;
    int32_t refreshTimerId = 0;
    Vector2<double> gazeMarker{kNoValue, kNoValue};  // tracked-screen coordinates; NaN: none
    Time lastExecutionStateRefresh;
    Time lastBlinkTime;
    int32_t lastCalibrationStatus = 0;
    bool calibrationLoaded = false;

private:
    // The steps of a tick.
    void KeepCalibration();
    void KeepUserPresent();
    void UpdateGazeMarker(bool valid, const Vector2<double>& gaze);
    void DropDwellWhenGazeLost(bool valid);
    void DwellStep(const Fixation& fixation);
    void BlinkStep();

    EyeTracker* Tracker() const;
    CursorControl& Cursor() const;
    ConfigStore& Store() const;
    HookPipe* Hooks() const;
    // The Grid 2 support when it exists (OnCreate creates the program's).
    TheGrid2Support* Grid() const;
    void SwitchActivation();
    Vector2<int> TrackedScreenOrigin() const;
    // A point of the tracked screen in screen coordinates on the overlay's monitor, never on its
    // last column or row.
    Vector2<int> ToScreenInside(const Vector2<int>& tracked) const;

    Services services_;
    std::unique_ptr<DwellDisplay> ownDwell_;
    std::unique_ptr<GazeEnvironment> ownEnvironment_;
    DwellDisplay* dwell_;
    GazeEnvironment* environment_;
    bool stackingRunning_ = false;
    bool hiddenForCalibration_ = false;  // the overlay was hidden because a calibration runs
};
