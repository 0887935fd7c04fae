// The gaze overlay: an invisible, click-through, topmost layered window over the active screen
// whose GUI thread does the gaze work. After every pass of the tracker manager its `GazeTick`
// keeps the profile's calibration in step with the tracker, keeps a present user's display awake
// and hosts the gaze pointer (GazePointer.h): it reads the tracker into a frame, runs the
// pointer's step and hands the actions to cursor injection and the dwell display. At each change
// notice it reads the gaze settings once into a typed snapshot for the pointer and hands them to
// the tracker manager and the dwell icon. It also hears raw mouse input (the user's own moves),
// display, power and device changes, keeps the program's windows (the directory it is handed) in
// their z-order and fades the dimming box, and draws a small gaze marker while the dimming box is
// shown.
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
#include "gaze/GazePointer.h"
#include "gaze/GazeSettings.h"
#include "tracking/GazeRecords.h"
#include "tracking/ScreenPoints.h"
#include "ui/UIWindowsRoot.h"

class ConfigStore;
class CursorControl;
class DwellDisplay;
class EyeTracker;
class GazeEnvironment;
class HookPipe;
class PowerSourceRecorder;
class ProgramWindows;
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
        // The program's window directory, which must outlive the overlay; null: no other windows.
        ProgramWindows* windows = nullptr;
    };

    // The process-wide overlay is made by start-up with InstanceWith(services) (null only when out
    // of memory) and reached by Existing(); it goes with its window, not by DestroyInstance.

    explicit TessivoOverlay(const Services& services);
    ~TessivoOverlay() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // The marker and the grid's cells: all the monitor-wide window shows.
    std::optional<Rect<int>> GetLayeredContent() override;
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
    // Its first part: the pointer's snapshot of the settings, read anew.
    void ReadGazeSettings();
    void ApplyPowerState();
    // Keeps the program's windows in their z-order and fades the dimming box; on every window
    // state change and every 500 ms.
    void UpdateStacking();
    // One gaze click at a point of the tracked screen, by the mouse mode.
    void Click(const TrackedPixel& point);
    // The settings of the last change notice.
    const GazeSettings& Settings() const { return settings_; }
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
    GazePointer pointer;
    Time lastOffScreenActivation;
    int32_t refreshTimerId = 0;
    Vector2<double> gazeMarker{kNoValue, kNoValue};  // tracked-screen coordinates; NaN: none
    Time lastExecutionStateRefresh;
    int32_t lastCalibrationStatus = 0;
    bool calibrationLoaded = false;

private:
    class PointerSurroundings;

    // The steps of a tick.
    void KeepCalibration();
    void KeepUserPresent();
    void UpdateGazeMarker(bool valid, const Vector2<double>& gaze);
    void ReadFrame(EyeTracker& tracker, PointerFrame& frame);
    void Perform(const PointerActions& actions);
    // The screen saver's state, asked of the system at most once a second.
    bool IsScreenSaverRunning(Time now);

    EyeTracker* Tracker() const;
    CursorControl& Cursor() const;
    ConfigStore& Store() const;
    HookPipe* Hooks() const;
    // The Grid 2 support when it exists (OnCreate creates the program's).
    TheGrid2Support* Grid() const;
    void SwitchActivation();
    // The tracker's screen (the overlay's monitor while there is no tracker interface).
    TrackedScreen GetTrackedScreen() const;

    Services services_;
    std::unique_ptr<DwellDisplay> ownDwell_;
    std::unique_ptr<GazeEnvironment> ownEnvironment_;
    std::unique_ptr<ProgramWindows> noWindows_;
    DwellDisplay* dwell_;
    GazeEnvironment* environment_;
    ProgramWindows* windows_;
    bool stackingRunning_ = false;
    bool hiddenForCalibration_ = false;  // the overlay was hidden because a calibration runs
    GazeSettings settings_;
    Time screenSaverChecked_;
    bool screenSaverRunning_ = false;
};
