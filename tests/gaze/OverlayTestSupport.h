// The gaze overlay on parts the tests control: a settings store in a registry key of its own, a
// tracker manager on the test's clock with a tracker interface that records what it is asked, the
// fake mouse under cursor injection, a dwell display and system calls that answer at once, and
// program windows that are only flags. The overlay itself is never started: its tick and handlers
// run on the test's thread, as they would on its GUI thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FakeMouse.h"
#include "core/ConfigStore.h"
#include "gaze/CursorControl.h"
#include "gaze/DwellDisplay.h"
#include "gaze/GazeEnvironment.h"
#include "gaze/ProgramWindows.h"
#include "gaze/TessivoOverlay.h"
#include "gaze/TheGrid2Support.h"
#include "support/TestRegistry.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/GazeTestSupport.h"
#include "ui/UIWindowsRoot.h"

class HookPipe;

namespace overlaytest {

// Answers at once where the dwell overlay would post to its thread; records every call.
class FakeDwell final : public DwellDisplay {
public:
    void Configure(const DwellIconSettings& s) override { settings = s; }
    void StartDwellAt(Vector2<int> p, void* newOwner) override;
    void ShowMarkerAt(Vector2<int> p, void* newOwner) override;
    void MoveTo(Vector2<int> p, void* requester) override;
    void Hide(void* requester) override;
    bool IsOwner(void* requester) const override { return requester ? owner == requester : owner != nullptr; }
    bool IsIconVisible() const override { return visible; }

    DwellIconSettings settings;
    void* owner = nullptr;
    bool visible = false;
    std::vector<std::string> calls;
};

class FakeEnvironment final : public GazeEnvironment {
public:
    explicit FakeEnvironment(const Time& now) : now_(now) {}
    Time Now() override { return now_; }
    bool IsScreenSaverRunning() override { return screenSaverRunning; }
    void KeepDisplayAwake() override { ++keepAwakeCalls; }
    bool IsOwnWindowAt(const Vector2<int>&) override { return ownWindowEverywhere; }

    bool screenSaverRunning = false;
    bool ownWindowEverywhere = false;
    int keepAwakeCalls = 0;

private:
    const Time& now_;
};

// A tracker interface with the base behaviour (it remembers a calibration name once saved or
// loaded) that records the calls the overlay makes.
class RecordingApi final : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
    int32_t getCalibrationStatus() override { return status; }
    bool calibrate(int32_t method) override;
    bool saveCalibration(const StringW& name) override;
    bool loadCalibration(const StringW& name) override;
    void refreshScreen() override;
    void setScreen(const ScreenInfo& screen) override;
    bool setTrackingMode(int32_t mode) override;
    bool resetGeometry() override;
    bool setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle) override;
    bool setLowPowerPickUp(bool on) override;
    void wakeConnection() override { calls.push_back("wake"); }
    // Forgets the stored name, as after a fresh connection.
    void ForgetName();

    std::atomic<int32_t> status{CalibrationUnknown};  // the overlay's thread reads it
    bool loadSucceeds = true;
    std::vector<std::string> calls;
    ScreenInfo lastScreen{true};
};

// The program windows of a test: roots that are never started, shown by their visible flag.
class FlagWindows final : public ProgramWindows {
public:
    UIWindowsRoot* ModeBar() override { return &modeBar; }
    UIWindowsRoot* SettingsWindow() override { return &settings; }
    UIWindowsRoot* Wizard() override { return &wizard; }
    UIWindowsRoot* DimmingBox() override { return &dimmingBox; }
    bool AccessButtonHitTest(const Vector2<int>&) override { return accessButtonEverywhere; }
    void OpenWizardAtPositionGuide() override { calls.push_back("position guide"); }
    void OpenWizardCalibration() override { calls.push_back("calibration"); }

    static void SetShown(UIWindowsRoot& window, bool shown);

    UIWindowsRoot modeBar;
    UIWindowsRoot settings;
    UIWindowsRoot wizard;
    UIWindowsRoot dimmingBox;
    bool accessButtonEverywhere = false;
    std::vector<std::string> calls;
};

class OverlayFixture {
public:
    OverlayFixture();
    ~OverlayFixture();

    void Set(EID id, int32_t value) { store.SetInt(id, value); }
    // The overlay, made on first use from the settings as they are then.
    TessivoOverlay& Overlay();

    // Eyes steady on point from fromMs to toMs (every 10 ms), then one pass with "now" at toMs.
    void Fixate(const Vector2<double>& point, int64_t fromMs, int64_t toMs);
    // Eyes closed (no usable gaze) from fromMs to toMs, then one pass.
    void CloseEyes(int64_t fromMs, int64_t toMs);
    void AtMs(int64_t ms) { now = gazetest::ReceiveAtMs(ms); }
    // Waits until cursor injection has performed everything queued; what the mouse received.
    std::vector<std::string> Inputs();
    // The Grid 2 support on the fixture's parts and clock, its worker not started.
    TheGrid2Support::Services GridServices();

    TestRegistryKey key{L"Software\\Tessivo Tests\\Overlay"};
    ConfigStore store;
    Time now = gazetest::ReceiveAtMs(0);
    EyeTracker tracker;
    RecordingApi* api = nullptr;  // owned by the tracker
    FakeMouse mouse;
    CursorControl cursor;
    FakeDwell dwell;
    FakeEnvironment environment{now};
    FlagWindows windows;
    HookPipe* hookPipe = nullptr;  // set before the overlay is made when it is to be started
    // Set before the overlay is made to hand the pointer step to it; otherwise the overlay gets a
    // support of its own that knows no grid.
    TheGrid2Support* grid = nullptr;

private:
    void Feed(const std::vector<GazeSample>& samples);
    std::unique_ptr<TheGrid2Support> ownGrid_;
    std::unique_ptr<TessivoOverlay> overlay_;
};

}  // namespace overlaytest
