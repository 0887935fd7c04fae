// The mode bar as its user meets it: a real topmost window on the screen, its modes chosen with the
// mouse and with a real dwell of the tracker manager, the hide 300 ms after a choice by gaze, the
// buttons that open the other windows and the user guide, the settings lock, the tracker's state in
// the status cell, the update notice from an updater talking to the stand-in web server, and its
// rectangle kept in the real registry. The bar sits in the middle of the screen: these run alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ModeBarSupport.h"
#include "OfferedUpdate.h"
#include "core/ModuleFiles.h"
#include "core/StringA.h"
#include "core/Time.h"
#include "services/ProgramUpdate.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"
#include "ui/ControlSupport.h"
#include "ui/ScreenGrab.h"
#include "ui/TestClock.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsProgressIndicator.h"
#include "ui/UIWindowsTrackingMonitor.h"
#include "windows/FollowedUpdate.h"
#include "windows/GazeControlWindow.h"
#include "windows/UserGuide.h"

using modebartest::kProfileKey;
using modebartest::RecordingWindows;
using treetest::GuiCall;

namespace {

using Bar = GazeControlWindow;

RECT ModeBarWindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

struct Placement {
    int x, y, w, h;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << p.x << ";" << p.y << ";" << p.w << ";" << p.h;
}

Placement WindowPlacement(HWND window) {
    const RECT r = ModeBarWindowRect(window);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The first start's place: the minimum size, centred on the 1920 x 1080 primary monitor.
constexpr Placement kCentred{(1920 - 630) / 2, (1080 - 520) / 2, 630, 520};

class ModeBarTest : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        modebartest::ResetSettings();
    }
    void TearDown() override {
        delete bar;
        UserGuide::opener = nullptr;
    }

    void CreateBar() {
        bar = Bar::InstanceWith(windows);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->hwnd, nullptr);
    }
    void ShowBar() {
        bar->Show(ShowDefaultMode);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(bar->hwnd) != FALSE && bar->currentOpacity == 255; }));
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(bar, body)); }
    UIWindowsButton* Button(int commandId) {
        UIWindowsButton* button = nullptr;
        OnGui([&] { button = bar->FindChild<UIWindowsButton>(commandId); });
        return button;
    }
    void Press(int commandId) {
        UIWindowsButton* button = Button(commandId);
        ASSERT_NE(button, nullptr);
        OnGui([&] { button->Activate(); });
    }
    bool Hidden() {
        return WaitUntil([&] { return !IsWindowVisible(bar->hwnd) && !bar->IsShown(); });
    }
    // The button of the mode that the bar marks as chosen (0 when none is).
    int MarkedMode() {
        int marked = 0;
        OnGui([&] {
            for (int id : {Bar::kPauseCommand, Bar::kMoveAndClickCommand, Bar::kDoubleClickCommand, Bar::kDragCommand})
                if (bar->FindChild<UIWindowsButton>(id)->GetStyle() == ButtonStyleSelected)
                    marked = marked == 0 ? id : -1;
        });
        return marked;
    }

    RecordingWindows windows;
    ConfigStore& store = *ConfigStore::Instance();
    Bar* bar = nullptr;
};

// When the bar's hide delay started and when its hiding began, each noted on the bar's thread as it
// happened: the gaze activation of one of its buttons, which starts the delay, and the window's
// state notice of the fade out that the delay's end starts.
class HideTiming {
public:
    explicit HideTiming(Bar& bar) : bar_(bar) {
        ControlGazeActivatedEvent.Add(
            this, MakeDirectCallback(this, &HideTiming::Activated, static_cast<UIWindowsControl*>(nullptr)));
        WindowStateChangedEvent.Add(this, MakeDirectCallback(this, &HideTiming::StateChanged));
    }
    ~HideTiming() {
        ControlGazeActivatedEvent.Remove(this);
        WindowStateChangedEvent.Remove(this);
    }
    HideTiming(const HideTiming&) = delete;
    HideTiming& operator=(const HideTiming&) = delete;

    // Milliseconds from the last gaze activation on the bar to the start of its hiding; -1 before both.
    int DelayMs() const {
        const DWORD started = activatedAt_.load();
        const DWORD hidden = hiddenAt_.load();
        return started != 0 && hidden != 0 ? static_cast<int>(hidden - started) : -1;
    }

private:
    void Activated(UIWindowsControl* control) {
        if (!control || control->GetRoot() != &bar_)
            return;
        hiddenAt_ = 0;
        activatedAt_ = std::max<DWORD>(GetTickCount(), 1);
    }
    void StateChanged() {
        if (!bar_.IsGuiThread() || activatedAt_.load() == 0 || hiddenAt_.load() != 0)
            return;
        if (bar_.IsFadingOut() || !IsWindowVisible(bar_.hwnd))
            hiddenAt_ = std::max<DWORD>(GetTickCount(), 1);
    }

    Bar& bar_;
    std::atomic<DWORD> activatedAt_{0};
    std::atomic<DWORD> hiddenAt_{0};
};

class ModeBarShown : public ModeBarTest {
protected:
    void SetUp() override {
        ModeBarTest::SetUp();
        CreateBar();
        ShowBar();
    }
};

TEST_F(ModeBarShown, IsATopmostWindowCentredAtItsMinimumSizeWithItsCaptionButtonsAndTheChosenMode) {
    std::vector<Rect<int>> captionButtons;
    WCHAR text[64] = {};
    GetClassNameW(bar->hwnd, text, 64);
    EXPECT_STREQ(text, L"GazeControlWindow");
    GetWindowTextW(bar->hwnd, text, 64);
    EXPECT_EQ(StringW(text), LocalizedText(1001).GetText());
    EXPECT_TRUE(GetWindowLongW(bar->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetForegroundWindow(), bar->hwnd.load()) << "showing the bar takes the foreground";
    EXPECT_EQ(WindowPlacement(bar->hwnd), kCentred);

    OnGui([&] {
        // Right to left in the caption: hide, about, guide, and the update notice hidden until an
        // update waits.
        int previousLeft = INT_MAX;
        for (int id : {Bar::kHideCommand, Bar::kAboutCommand, Bar::kUserGuideCommand}) {
            UIWindowsButton* button = bar->FindChild<UIWindowsButton>(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->IsShown());
            const Rect<int> r = button->GetScreenRect();
            EXPECT_LT(r.left, previousLeft);
            EXPECT_EQ(r.right - r.left + 1, 80) << "caption button " << id << " at " << r.left << "," << r.top;
            EXPECT_EQ(r.bottom - r.top + 1, 40) << "caption button " << id;
            EXPECT_LT(r.top, ModeBarWindowRect(bar->hwnd).top + 40) << "caption button " << id << " below the caption";
            previousLeft = r.left;
        }
        EXPECT_FALSE(bar->FindChild<UIWindowsButton>(Bar::kUpdateCommand)->IsShown());
        captionButtons.clear();
        for (int id : {Bar::kHideCommand, Bar::kAboutCommand, Bar::kUserGuideCommand})
            captionButtons.push_back(bar->FindChild<UIWindowsButton>(id)->GetScreenRect());
        EXPECT_EQ(bar->profileLabel->GetText().GetText(), LocalizedText(1166).GetText());
        // The six cells share the body below the caption: each button has room.
        for (int id : {Bar::kPauseCommand, Bar::kMoveAndClickCommand, Bar::kDoubleClickCommand, Bar::kDragCommand,
                       Bar::kSettingsCommand}) {
            const Rect<int> r = bar->FindChild<UIWindowsButton>(id)->GetScreenRect();
            EXPECT_GT(r.right - r.left, 150) << id;
            EXPECT_GT(r.bottom - r.top, 150) << id;
        }
    });
    // What a person sees: each caption button shows its dark icon on the light caption.
    for (const Rect<int>& r : captionButtons) {
        auto iconShows = [&] {
            screentest::ScreenGrab grab(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
            for (int y = 0; y <= r.bottom - r.top; ++y)
                for (int x = 0; x <= r.right - r.left; ++x)
                    if (grab.At(x, y).g < 160)
                        return true;
            return false;
        };
        EXPECT_TRUE(WaitUntil(iconShows)) << "no icon in the caption button at " << r.left << "," << r.top;
    }
    EXPECT_EQ(MarkedMode(), 0) << "mode 1 (move only) has no button";
    store.SetInt(MouseMode, 2);  // as a remote client's change of mode does it
    EXPECT_TRUE(WaitUntil([&] { return MarkedMode() == Bar::kMoveAndClickCommand; }));
    store.SetString(CurrentUserProfile, L"Anna");
    EXPECT_TRUE(WaitUntil([&] {
        StringW label;
        GuiCall::On(bar, [&] { label = bar->profileLabel->GetText().GetText(); });
        return label == StringW(L"Anna");
    }));
}

TEST_F(ModeBarShown, EachModeButtonChoosesItsModeOrGoesBackToMovingAndTheChoiceIsSaved) {
    struct Case {
        int mode;
        int command;
        int expectedMode;
        bool expectedLock;
    };
    const Case cases[] = {
        {2, Bar::kPauseCommand, 0, false},        {0, Bar::kPauseCommand, 1, false},
        {1, Bar::kMoveAndClickCommand, 2, false}, {2, Bar::kMoveAndClickCommand, 1, false},
        {1, Bar::kDoubleClickCommand, 4, true},   {4, Bar::kDoubleClickCommand, 1, false},
        {2, Bar::kDragCommand, 3, true},          {3, Bar::kDragCommand, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", button " << c.command);
        store.SetInt(MouseMode, c.mode);
        store.SetBool(MouseModeLock, c.mode >= 3 ? 1 : 0);
        Press(c.command);
        EXPECT_EQ(store.GetInt(MouseMode), c.expectedMode);
        EXPECT_EQ(store.GetBool(MouseModeLock), c.expectedLock);
        // The default mode (moving only) is saved by leaving the value out.
        const std::optional<uint32_t> saved =
            c.expectedMode == 1 ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(c.expectedMode));
        EXPECT_EQ(TestRegistryKey::GetDword(kProfileKey, L"MouseMode"), saved);
        const int marked = c.expectedMode == 1 ? 0 : c.command;
        EXPECT_TRUE(WaitUntil([&] { return MarkedMode() == marked; }));
        // A choice with the mouse leaves the bar open: no hide is pending.
        int32_t timer = -1;
        OnGui([&] { timer = bar->hideTimer; });
        EXPECT_EQ(timer, 0);
    }
    EXPECT_TRUE(IsWindowVisible(bar->hwnd));
}

TEST_F(ModeBarShown, AModeChosenByADwellHidesTheBarNoSoonerThan300msLaterButNotWhileTheWizardIsShown) {
    store.SetInt(MouseMode, 0);  // so that the dwell's choice shows
    ScopedTestClock clock;
    controltest::GazeRig rig{EyeTracker::kActivateByDwell, {0, 0}};
    ASSERT_TRUE(rig.CountDownTheDwellIconOnTheClock());
    UIWindowsButton* button = Button(Bar::kMoveAndClickCommand);
    Rect<int> r;
    OnGui([&] { r = button->GetScreenRect(); });
    const Vector2<int> centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    auto lookAndTick = [&](int ms) {
        rig.Look(centre, ms);
        rig.Pass();
        OnGui([&] { bar->GazeTick(); });
    };
    auto dwellRunning = [&] {
        bool running = false;
        OnGui([&] { running = button->IsDwelling(); });
        return running;
    };

    // While the wizard is shown nothing on the bar takes the gaze.
    treetest::TestRoot wizard(0, 0, 10, 10);
    wizard.flags |= ElementVisible;
    windows.wizard = &wizard;
    lookAndTick(200);
    EXPECT_FALSE(dwellRunning());
    windows.wizard = nullptr;

    lookAndTick(200);
    ASSERT_TRUE(dwellRunning());
    Time started;
    OnGui([&] { started = button->dwell.StartTime(); });
    HideTiming timing(*bar);
    clock.Set(started + 300);
    lookAndTick(30);
    // The dwell's activation may come a turn of the bar's thread after the tick that ended it, or at
    // a later tick when its icon had not yet reached the dwell overlay, as the tracker's ticks do.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (store.GetInt(MouseMode) == 2)
                return true;
            OnGui([&] { bar->GazeTick(); });
            return false;
        },
        5000));
    ASSERT_TRUE(Hidden());
    EXPECT_TRUE(WaitUntil([&] { return timing.DelayMs() >= 0; }));
    EXPECT_GE(timing.DelayMs(), Bar::kGazeHideDelayMs - 20);
    EXPECT_EQ(WindowPlacement(bar->hwnd), kCentred) << "hiding moved the bar";
}

TEST_F(ModeBarShown, ASecondModeByGazeRestartsThePendingHideAndAnyOtherGazeActivationCancelsIt) {
    HideTiming timing(*bar);
    UIWindowsButton* first = Button(Bar::kPauseCommand);
    UIWindowsButton* second = Button(Bar::kDoubleClickCommand);
    ASSERT_TRUE(first && second);
    int32_t firstTimer = 0;
    // Both choices in one turn of the bar's thread, half the delay apart: no timer can fire in
    // between, however late the thread runs, and a hide kept from the first choice comes before
    // the second's delay is over (at once, when the turn took longer than the delay).
    OnGui([&] {
        first->GazeActivate();
        firstTimer = bar->hideTimer;
        Sleep(Bar::kGazeHideDelayMs / 2);
        second->GazeActivate();
    });
    ASSERT_NE(firstTimer, 0);
    EXPECT_EQ(store.GetInt(MouseMode), 4);
    ASSERT_TRUE(Hidden());
    EXPECT_TRUE(WaitUntil([&] { return timing.DelayMs() >= 0; }));
    EXPECT_GE(timing.DelayMs(), Bar::kGazeHideDelayMs - 20) << "measured from the second choice";

    ShowBar();
    // Again in one turn: from separate calls, a late test thread would come after the delay.
    UIWindowsButton* about = Button(Bar::kAboutCommand);
    UIWindowsButton* drag = Button(Bar::kDragCommand);
    ASSERT_TRUE(about && drag);
    OnGui([&] {
        drag->GazeActivate();
        about->GazeActivate();
    });
    EXPECT_EQ(windows.Calls(), std::vector<std::string>{"about"});
    // The hide comes only from the timer: none pending, none to come, none begun.
    int32_t timer = -1;
    bool fading = true;
    OnGui([&] {
        timer = bar->hideTimer;
        fading = bar->IsFadingOut();
    });
    EXPECT_EQ(timer, 0);
    EXPECT_FALSE(fading);
    EXPECT_TRUE(IsWindowVisible(bar->hwnd));
}

TEST_F(ModeBarShown, TheOtherButtonsOpenTheirWindowsAndTheGuideBesideTheProgram) {
    struct Case {
        int command;
        const char* call;  // what the other windows were asked; empty: nothing
        bool barStays;
    };
    const Case cases[] = {
        {Bar::kAboutCommand, "about", true},
        {Bar::kSettingsCommand, "settings", false},
        {Bar::kUpdateCommand, "update page", false},
        {Bar::kHideCommand, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        windows.Clear();
        Press(c.command);
        EXPECT_EQ(windows.Calls(), *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        if (c.barStays) {
            EXPECT_TRUE(IsWindowVisible(bar->hwnd));
        } else {
            EXPECT_TRUE(Hidden());
            ShowBar();
        }
    }

    // A guide of the same name in the folder the program was started from is not the one opened.
    static std::wstring opened;
    UserGuide::opener = [](const std::wstring& path) { opened = path; };
    TempFolder startFolder(L"tessivo-guide");
    std::filesystem::create_directories(startFolder.Path() / L"Docs");
    const std::filesystem::path decoy = startFolder.Path() / L"Docs" / L"Quarvel Tessivo Play User Guide.chm";
    { std::ofstream(decoy) << "decoy"; }
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(startFolder.Path().c_str()));
    Press(Bar::kUserGuideCommand);
    SetCurrentDirectoryW(before);
    EXPECT_EQ(opened, ProgramFolder() + L"Docs\\Quarvel Tessivo Play User Guide.chm");
    EXPECT_TRUE(std::filesystem::path(opened).is_absolute());
    EXPECT_TRUE(Hidden());
}

TEST_F(ModeBarShown, TheSettingsLockShowsTheLockAndKeepsTheGazeOffTheSettingsButtonOnly) {
    UIWindowsButton* settings = Button(Bar::kSettingsCommand);
    auto lockShown = [&] {
        bool shown = false;
        GuiCall::On(bar, [&] {
            shown = settings->gazeBlocked && settings->GetStyle() == ButtonStyleSelected && settings->selectedImage &&
                    settings->selectedImage->width > 0 && settings->HasButtonFlag(ButtonIndicator1);
        });
        return shown;
    };
    store.SetBool(ConfigLocked, 1);
    ASSERT_TRUE(WaitUntil(lockShown));
    Press(Bar::kSettingsCommand);  // the mouse still opens the settings window
    EXPECT_EQ(windows.Calls(), std::vector<std::string>{"settings"});
    ASSERT_TRUE(Hidden());
    ShowBar();

    store.SetBool(ConfigLocked, 0);
    EXPECT_TRUE(WaitUntil([&] {
        bool plain = false;
        GuiCall::On(bar, [&] {
            plain = !settings->gazeBlocked && settings->GetStyle() == ButtonStyleNormal && !settings->selectedImage &&
                    !settings->HasButtonFlag(ButtonIndicator1);
        });
        return plain;
    }));
}

TEST_F(ModeBarShown, ItHidesAtTheNextSettingsChangeWhileTheSettingsWindowIsShownAndStaysHiddenAfterwards) {
    treetest::TestRoot settings(0, 0, 10, 10);
    settings.flags |= ElementVisible;
    windows.settings = &settings;
    store.SetInt(MouseMode, 2);
    EXPECT_TRUE(Hidden());
    windows.settings = nullptr;
    store.SetInt(MouseMode, 1);
    // The bar hears of the change before this call, which this thread queued after it.
    bool shown = true;
    OnGui([&] { shown = bar->IsShown(); });
    // Whoever closes the settings window brings the bar back: a settings change does not.
    EXPECT_FALSE(shown);
    EXPECT_FALSE(IsWindowVisible(bar->hwnd));
}

TEST_F(ModeBarShown, TheStatusCellShowsTheBusyRingWhileConnectingAndTheHeadGuideWhileTracking) {
    EyeTracker* tracker = EyeTracker::Instance();
    struct Case {
        int32_t state;
        bool busy;
        bool tracking;
    };
    const Case cases[] = {
        {EyeTracker::Connecting1, true, false},      {EyeTracker::Tracking, false, true},
        {EyeTracker::DriverInstalling, true, false}, {EyeTracker::DeviceBooting, false, false},
        {EyeTracker::Connecting3, true, false},      {EyeTracker::NoDevice, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tracker->SetState(c.state);
        std::string seen;
        // The bar hears of the state on its ticks, as it does after every pass of the tracker.
        EXPECT_TRUE(WaitUntil([&] {
            bool settled = false;
            GuiCall::On(bar, [&] {
                bar->GazeTick();
                UIWindows* ring = bar->progressIndicator;
                UIWindows* guide = bar->trackingMonitor;
                settled = (ring->IsShown() && ring->targetOpacity != 0) == c.busy &&
                          (guide->IsShown() && guide->targetOpacity != 0) == c.tracking && ring->fadeTimer == 0 &&
                          guide->fadeTimer == 0;
                seen = "state " + std::to_string(tracker->GetState()) + ", bar " + std::to_string(bar->IsShown()) +
                       ", stack " + std::to_string(ring->parent->IsShown()) +
                       std::to_string(ring->parent->parent->IsShown()) + std::to_string(ring->shownOpacity) + "/" +
                       std::to_string(ring->currentOpacity) + ", ring " + std::to_string(ring->IsShown()) + "/" +
                       std::to_string(ring->targetOpacity) + "/" + std::to_string(ring->fadeTimer) + ", guide " +
                       std::to_string(guide->IsShown()) + "/" + std::to_string(guide->targetOpacity) + "/" +
                       std::to_string(guide->fadeTimer);
            });
            return settled;
        })) << seen;
    }
    tracker->SetState(EyeTracker::None);
}

// ---- Placement ----

TEST_F(ModeBarTest, TheStoredRectangleIsBroughtBackInsideItsMonitorAndAnUnusableOneIsIgnored) {
    struct Case {
        const wchar_t* stored;
        Placement expected;
    };
    const Case cases[] = {
        {L"", kCentred},
        {L"100;120;700;560", {100, 120, 700, 560}},
        {L"-500;-400;700;560", {0, 0, 700, 560}},
        {L"1800;1000;700;560", {1920 - 700, 1080 - 560, 700, 560}},
        {L"100;120;700", kCentred},
        {L"100;120;700;560;9", kCentred},
        {L"a;120;700;560", kCentred},
        {L"100;120;0;560", kCentred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored \"" << StringA(StringW(c.stored)).CStr() << "\"");
        store.SetString(WindowSetupPLAY, c.stored);
        CreateBar();
        ShowBar();
        EXPECT_EQ(WindowPlacement(bar->hwnd), c.expected);
        delete bar;
        bar = nullptr;
    }
}

TEST_F(ModeBarTest, HidingStoresTheRectangleInTheProfileButNotWhenMinimised) {
    CreateBar();
    ShowBar();
    SetWindowPos(bar->hwnd, nullptr, 210, 150, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return WindowPlacement(bar->hwnd) == Placement{210, 150, 800, 600}; }));
    bar->Hide();
    ASSERT_TRUE(Hidden());
    EXPECT_EQ(TestRegistryKey::GetText(kProfileKey, L"WindowSetupPLAY"), std::wstring(L"210;150;800;600"));

    ShowBar();
    EXPECT_EQ(WindowPlacement(bar->hwnd), (Placement{210, 150, 800, 600}));
    ShowWindow(bar->hwnd, SW_MINIMIZE);  // a minimised bar hides itself
    ASSERT_TRUE(Hidden());
    EXPECT_EQ(TestRegistryKey::GetText(kProfileKey, L"WindowSetupPLAY"), std::wstring(L"210;150;800;600"));

    // A new bar (the next start) takes the stored rectangle.
    delete bar;
    bar = nullptr;
    CreateBar();
    ShowBar();
    EXPECT_EQ(WindowPlacement(bar->hwnd), (Placement{210, 150, 800, 600}));
}

// ---- Update notice ----

TEST_F(ModeBarTest, TheUpdateButtonShowsAndFlashesWhenTheUpdateServerOffersANewerVersion) {
    OfferedUpdate offered;
    ASSERT_TRUE(offered.Prepare());
    CreateBar();
    ShowBar();
    UIWindowsButton* notice = Button(Bar::kUpdateCommand);
    bool shown = true;
    OnGui([&] { shown = notice->IsShown(); });
    EXPECT_FALSE(shown);

    offered.Update().Start();
    EXPECT_TRUE(WaitUntil(
        [&] {
            bool flashing = false;
            GuiCall::On(bar, [&] {
                flashing = notice->IsShown() && bar->updateBlinkTimer != 0 &&
                           (notice->flashTimer != 0 || notice->flashLevel > 0);
            });
            return flashing;
        },
        20000));
    EXPECT_EQ(offered.Update().GetState(), ProgramUpdate::ReadyToInstall);
    // The bar stops following the updater before the updater goes.
    delete bar;
    bar = nullptr;
}

}  // namespace
