// The wizard over a real tracker interface: the program's tracker manager with the adapter over the
// stand-in tracker library loaded into the test, connected and tracking, and the program's other
// windows replaced by counters. The wizard is a topmost full-screen window, so its tests run alone.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "gaze/ProgramWindows.h"
#include "support/QuarvelSim.h"
#include "support/TestRegistry.h"
#include "tracking/AdapterFixture.h"
#include "ui/CanvasSupport.h"
#include "ui/ClickSound.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCalibration.h"
#include "ui/UIWindowsImage.h"
#include "ui/UiClock.h"
#include "windows/WizardWindow.h"

namespace wizardtest {

// What the wizard asks of the program's other windows.
class CountingWindows final : public ProgramWindows {
public:
    void ShowModeBar() override { ++modeBarShown; }
    void OpenSettingsWindow() override { ++settingsOpened; }
    std::atomic<int> modeBarShown{0};
    std::atomic<int> settingsOpened{0};
};

// The toolkit's clock runs sixteen times as fast as the real one, so a point's second of travel and
// its second of pulse take a sixteenth of that; the sequence itself is unchanged.
class FastUiClock {
public:
    FastUiClock() {
        start_ = Time::Now();
        previous_ = SetUiClock(&Read);
    }
    ~FastUiClock() { SetUiClock(previous_); }

private:
    static Time Read() { return start_ + static_cast<int>(Time::Now().MillisecondsSince(start_) * 16); }
    static inline Time start_;
    UiClockFunction previous_ = nullptr;
};

inline std::atomic<int> gBeeps{0};
inline bool CountBeep() {
    ++gBeeps;
    return true;
}

// Where the target pulsed for each point, in pixels of the calibration page; heard at the display's
// animation notices on the wizard's GUI thread, right after the wizard's own handler.
class PointProbe {
public:
    void Heard() {
        UIWindowsCalibration* display = wizard_->calibrationDisplay;
        if (display->GetSizeTransition() != UIWindowsCalibration::TransitionPulse || display->IsTravelling() ||
            !wizard_->calibrating || wizard_->shownPoint == 0)
            return;
        const Vector2<int> centre = display->centre.current;
        seen[wizard_->shownPoint] = {centre.x, centre.y};
        ++pulses[wizard_->shownPoint];
    }
    std::map<int, std::pair<int, int>> seen;  // GUI thread
    std::map<int, int> pulses;
    WizardWindow* wizard_ = nullptr;
};

class WizardFixture : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1910, 1070);
        ASSERT_TRUE(sim.Loaded()) << "QuarvelAPI.dll is not beside the tests";
        sim.Run("reset; generator on; rate 60; blink-interval 0");
        canvastest::LoadResourceLibrary();
        ResourceStrings::Instance()->SetLanguage(1);
        ConfigStore& store = *ConfigStore::Instance();
        store.SetInt(ActiveScreen, 0);
        store.SetString(CurrentUserProfile, L"Tester");
        store.SetInt(CalibrationMethod, 1);
        store.SetBool(AutoAcceptPoints, 1);
        store.SetBool(CalibrationSound, 1);
        store.SetBool(ConfigLocked, 0);
        store.SetInt(CalibrationPointType, 0);
        store.SetInt(AccessButton, 0);
        store.SetBool(OffScreenActivation, 0);
        gBeeps = 0;
        calibrationSoundPlayer = &CountBeep;

        tracker = EyeTracker::Instance();
        static const bool workerStarted = tracker->StartWorker();
        ASSERT_TRUE(workerStarted);
        ASSERT_NO_FATAL_FAILURE(ConnectTracker());
        wizard = WizardWindow::InstanceWith(windows);
        ASSERT_NE(wizard, nullptr);
        wizard->Start();
        probe.wizard_ = wizard;
        OnGui([&] {
            wizard->calibrationDisplay->animationEvent.Add(&probe, MakeDirectCallback(&probe, &PointProbe::Heard));
        });
    }
    void TearDown() override {
        delete wizard;
        tracker->SetApi(nullptr);
        tracker->SetState(EyeTracker::None);
        tracker->OnCalibrationPoint(0, 0, 0);
        sim.Run("reset");
        calibrationSoundPlayer = nullptr;
    }

    // A new tracker interface over the stand-in, connected and tracking.
    void ConnectTracker() {
        adapter = tracker->SetApi(std::make_unique<EyeTrackerQvlNG>(adaptertest::TestSetup(tracker, registry)));
        ASSERT_EQ(sim.qv.qv_Start(), kQvOk);
        ASSERT_EQ(adapter->connect(), kQvOk);
        ASSERT_TRUE(adapter->registerCallbacks());
        tracker->SetState(EyeTracker::Tracking);
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(treetest::GuiCall::On(wizard, body)); }
    template <typename T>
    T Read(const std::function<T()>& body) {
        T value{};
        treetest::GuiCall::On(wizard, [&] { value = body(); });
        return value;
    }
    bool Shown() {
        return Read<bool>([&] { return wizard->IsShown() && !wizard->IsFadingOut(); });
    }
    // The window's own state first: asking the GUI thread at every poll would flood it with calls
    // that go before its timers (its fades).
    bool WaitShown(bool shown, DWORD ms = test_events::kWait) {
        return WaitUntil([&] { return (IsWindowVisible(wizard->hwnd) != FALSE) == shown && Shown() == shown; }, ms);
    }
    bool OnSetupPage() {
        return Read<bool>([&] {
            return wizard->setupPage->IsShown() && !wizard->setupPage->IsFadingOut() &&
                   !wizard->calibrationPage->IsShown();
        });
    }
    void Command(int id) {
        OnGui([&] { wizard->OnCommand(nullptr, id); });
    }
    void Key(wchar_t ch) { PostMessageW(wizard->hwnd, WM_CHAR, ch, 0); }
    // The point the wizard shows in a running calibration; 0 when none.
    int ShownPoint() {
        return Read<int>([&] { return wizard->calibrating ? wizard->shownPoint : 0; });
    }
    std::string Calibrations() { return sim.Command("calibrations"); }
    bool WaitSaved(DWORD ms = 20000) {
        return WaitUntil([&] { return Calibrations().find("Tessivo_Tester") != std::string::npos; }, ms);
    }
    int Count(const std::string& function) {
        int n = 0;
        for (const std::string& f : sim.Functions())
            n += f == function ? 1 : 0;
        return n;
    }
    // Each result icon: 'y' good (yellow), 'g' bad (grey), '-' hidden.
    std::string ResultRow() {
        return Read<std::string>([&] {
            std::string row;
            for (UIWindowsImage* icon : wizard->resultIcons) {
                if (!icon->IsShown() || icon->targetOpacity == 0)
                    row += '-';
                else
                    row += icon->tintColor == Color32i(255, 255, 0, 255) ? 'y' : 'g';
            }
            return row;
        });
    }
    bool ImproveEnabled() {
        return Read<bool>(
            [&] { return wizard->FindChild<UIWindowsButton>(WizardWindow::kImproveCommand)->IsEnabled(); });
    }
    std::map<int, std::pair<int, int>> Seen() {
        return Read<std::map<int, std::pair<int, int>>>([&] { return probe.seen; });
    }
    int Pulses(int point) {
        return Read<int>([&] { return probe.pulses.count(point) ? probe.pulses.at(point) : 0; });
    }
    // The points the wizard's tracker interface placed, by number, as the stand-in recorded them.
    std::map<int, std::pair<int, int>> PlacedPoints() {
        std::map<int, std::pair<int, int>> placed;
        for (const std::string& arguments : sim.ArgumentsOf("qv_ChangeCalibrationPoint")) {
            int n = 0, x = 0, y = 0;
            if (sscanf(arguments.c_str(), "%d, %d, %d", &n, &x, &y) == 3)
                placed[n] = {x, y};
        }
        return placed;
    }

    FastUiClock clock;
    QuarvelSim sim;
    TestRegistryKey registry{L"WizardTracker"};
    CountingWindows windows;
    EyeTracker* tracker = nullptr;
    EyeTrackerQvlNG* adapter = nullptr;  // owned by the tracker manager
    WizardWindow* wizard = nullptr;
    PointProbe probe;
};

}  // namespace wizardtest
