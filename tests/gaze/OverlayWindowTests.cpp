// The gaze overlay as a started window: its frame, the ticks that reach it from the tracker manager,
// the shortcut keys that reach it through a real hook pipe, and off-screen activation of the mode bar.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "HookTestSupport.h"
#include "OverlayTestSupport.h"
#include "gaze/HookPipe.h"
#include "support/Events.h"
#include "support/WaitUntil.h"
#include "ui/TreeSupport.h"
#include "ui/ScreenGrab.h"
#include "ui/TextEntryState.h"

using overlaytest::FlagWindows;
using overlaytest::OverlayFixture;
using test_events::kWait;

namespace {

bool IsVisible(const TessivoOverlay& overlay) {
    HWND window = overlay.hwnd;
    return window && IsWindowVisible(window);
}

struct Press {
    uint32_t kind;
    uint32_t key;
};

class OverlayWindow : public testing::Test {
protected:
    void SetUp() override { f.hookPipe = &pipe; }

    // Starts the overlay of a case's fixture (made with this pipe) and presses the keys anywhere on
    // the desktop; returns once the overlay has handled them all.
    void StartAndPress(OverlayFixture& overlay, const std::vector<Press>& presses) {
        if (!client.IsConnected()) {
            ASSERT_TRUE(client.Connect(pipe.PipeName(), kWait));
        }
        overlay.Overlay().Start();
        // Listeners hear a message in the order they subscribed: once this one has, the overlay has.
        hooktest::Listener listener(pipe, heard, "test");
        const size_t before = heard.Entries().size();
        for (const Press& press : presses)
            ASSERT_TRUE(client.SendRecord(press.kind, press.key));
        ASSERT_TRUE(heard.WaitForCount(before + presses.size(), kWait));
    }

    hooktest::StandInMode quiet{L"quiet"};
    HookPipe pipe{hooktest::UniquePipeName()};
    OverlayFixture f;
    hooktest::PipeClient client;
    hooktest::HearingLog heard;
};

TEST_F(OverlayWindow, IsAClickThroughTopmostLayerOverItsMonitor) {
    TessivoOverlay& overlay = f.Overlay();
    overlay.Start();
    overlay.Show(ShowDefaultMode);
    HWND window = overlay.hwnd;
    ASSERT_NE(window, nullptr);

    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"TessivoOverlay");
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Tessivo overlay window");

    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    for (DWORD bit : {DWORD{WS_EX_TRANSPARENT}, DWORD{WS_EX_LAYERED}, DWORD{WS_EX_TOPMOST}, DWORD{WS_EX_TOOLWINDOW}})
        EXPECT_EQ(exStyle & bit, bit) << std::hex << bit;
    EXPECT_NE(GetForegroundWindow(), window);

    RECT r{};
    GetWindowRect(window, &r);
    const Rect<int>& m = overlay.screen.bounds;
    EXPECT_EQ(r.left, m.left);
    EXPECT_EQ(r.top, m.top);
    EXPECT_EQ(r.right, m.right + 1);
    EXPECT_EQ(r.bottom, m.bottom + 1);
}

TEST_F(OverlayWindow, HidesWhileACalibrationRunsAndShowsAgainOnlyWhatItHid) {
    TessivoOverlay& overlay = f.Overlay();
    overlay.Start();
    overlay.Show(ShowDefaultMode);
    f.tracker.SetState(EyeTracker::Tracking);

    // Every pass of the tracker manager ticks the overlay on its own thread.
    auto statusThenPass = [&](int32_t status) {
        f.api->status = status;
        f.tracker.RunPass();
    };
    statusThenPass(EyeTrackerAPI::Calibrating);
    EXPECT_TRUE(WaitUntil([&] { return !IsVisible(overlay); }));
    statusThenPass(EyeTrackerAPI::Calibrated);
    EXPECT_TRUE(WaitUntil([&] { return IsVisible(overlay); }));

    // Hidden by someone else (a suspended program): no status brings it back.
    overlay.Hide();
    for (int32_t status : {EyeTrackerAPI::Calibrating, EyeTrackerAPI::Calibrated, EyeTrackerAPI::NotCalibrated})
        statusThenPass(status);
    // Marshalled calls run in order: once this one has, so have the ticks of those passes.
    bool shown = true;
    ASSERT_TRUE(treetest::GuiCall::On(&overlay, [&] { shown = overlay.IsShown(); }));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(IsVisible(overlay));
}

TEST_F(OverlayWindow, DrawsAGazeMarkerOnlyWhileTheDimmingBoxIsShown) {
    TessivoOverlay& overlay = f.Overlay();
    overlay.Start();
    overlay.Show(ShowDefaultMode);
    f.Set(MouseMode, 0);
    const Rect<int>& m = overlay.screen.bounds;
    const Vector2<int> gaze{400, 300};
    auto pixel = [&](int dx) { return screentest::ScreenGrab(m.left + gaze.x + dx, m.top + gaze.y, 1, 1).At(0, 0); };
    const Color32i under = pixel(0);
    auto reddened = [&] { return pixel(0).r >= under.r + 30 && screentest::Near(pixel(12), under); };
    auto repaint = [&] { overlay.Invalidate(); };

    FlagWindows::SetShown(f.windows.dimmingBox, true);
    f.Fixate({static_cast<double>(gaze.x), static_cast<double>(gaze.y)}, 0, 100);  // each pass ticks the overlay
    // After the pass's tick: the marker's first draw makes the overlay's drawing device, which
    // takes seconds under load.
    ASSERT_TRUE(treetest::GuiCall::On(&overlay, [&] { overlay.Render(); }));
    EXPECT_TRUE(screentest::WaitForScreen(reddened, repaint)) << "a 15 px translucent red dot at the gaze";

    FlagWindows::SetShown(f.windows.dimmingBox, false);
    f.tracker.RunPass();
    EXPECT_TRUE(screentest::WaitForScreen([&] { return screentest::Near(pixel(0), under); }, repaint));
}

// Shortcut keys: each case starts with these settings and presses its keys anywhere on the desktop.
TEST_F(OverlayWindow, ShortcutKeysChangeTheMouseModeAndTheDwellDuration) {
    constexpr uint32_t kPause = VK_F5, kSingle = VK_F6, kDouble = VK_F7, kSlower = VK_F8, kFaster = VK_F9,
                       kGuide = VK_F10, kAnyOther = 'Q';
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> arrange;
        std::vector<Press> presses;
        int32_t mouseMode;
        int32_t dwellDuration;
    };
    const Press pause{HookMessage::KeyDown, kPause};
    // clang-format off
    const Case cases[] = {
        {"pause, then resume in move-only mode", [](OverlayFixture&) {}, {pause}, 0, 1000},
        {"pause twice", [](OverlayFixture&) {}, {pause, pause}, 1, 1000},
        {"a key up is no press", [](OverlayFixture&) {}, {{HookMessage::KeyUp, kPause}}, 2, 1000},
        {"double click mode", [](OverlayFixture&) {}, {{HookMessage::KeyDown, kDouble}}, 4, 1000},
        {"one key for pause and single click only pauses",
         [](OverlayFixture& f) { f.Set(ShortcutKeycodeSingleClick, kPause); }, {pause}, 0, 1000},
        {"single click mode after pause", [](OverlayFixture&) {}, {pause, {HookMessage::KeyDown, kSingle}}, 2, 1000},
        {"slower down to 400", [](OverlayFixture& f) { f.Set(MouseDwellDuration, 450); },
         {{HookMessage::KeyDown, kSlower}, {HookMessage::KeyDown, kSlower}}, 2, 400},
        {"faster up to 2000", [](OverlayFixture& f) { f.Set(MouseDwellDuration, 1950); },
         {{HookMessage::KeyDown, kFaster}, {HookMessage::KeyDown, kFaster}}, 2, 2000},
        {"no dwell change while paused", [](OverlayFixture& f) { f.Set(MouseMode, 0); },
         {{HookMessage::KeyDown, kFaster}}, 0, 1000},
        {"a key of no shortcut", [](OverlayFixture&) {}, {{HookMessage::KeyDown, kAnyOther}}, 2, 1000},
        {"nothing while a text edit is shown", [](OverlayFixture&) { VisibleEditCount = 1; }, {pause}, 2, 1000},
        {"nothing while a shortcut is recorded", [](OverlayFixture&) { ShortcutRecorderActive = 1; }, {pause}, 2,
         1000},
        {"the position guide opens the wizard", [](OverlayFixture&) {}, {{HookMessage::KeyDown, kGuide}}, 2, 1000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        f.hookPipe = &pipe;
        f.Set(ShortcutKeycodePause, kPause);
        f.Set(ShortcutKeycodeSingleClick, kSingle);
        f.Set(ShortcutKeycodeDoubleClick, kDouble);
        f.Set(ShortcutKeycodeDecDwellDuration, kSlower);
        f.Set(ShortcutKeycodeIncDwellDuration, kFaster);
        f.Set(ShortcutKeycodePosGuide, kGuide);
        c.arrange(f);
        StartAndPress(f, c.presses);
        EXPECT_EQ(f.store.GetInt(MouseMode), c.mouseMode);
        EXPECT_EQ(f.store.GetInt(MouseDwellDuration), c.dwellDuration);
        const bool guide = c.presses.front().key == kGuide;
        EXPECT_EQ(f.windows.calls, guide ? std::vector<std::string>{"position guide"} : std::vector<std::string>{});
        // Windows already hidden are left alone: a fade would leave them to show up invisible.
        EXPECT_EQ(f.windows.modeBar.shownOpacity, 255);
        EXPECT_EQ(f.windows.settings.shownOpacity, 255);
        VisibleEditCount = 0;
        ShortcutRecorderActive = 0;
    }
}

TEST_F(OverlayWindow, TheActivateKeyClicksAtTheGazeInSwitchModeOnly) {
    struct Case {
        const char* name;
        int32_t method;
        bool gaze;
        bool modeBarShown;
        std::vector<std::string> inputs;
        int32_t switchRequest;
        std::atomic<int32_t>* typingCount = nullptr;  // a text edit shown or a shortcut recorded meanwhile
    };
    // clang-format off
    const Case cases[] = {
        {"switch method", 2, true, false, {"move 300,400", "left down", "left up"}, 0},
        {"dwell method", 0, true, false, {}, 0},
        {"no gaze point: no click in the corner", 2, false, false, {}, 0},
        {"the mode bar is shown: its control takes the request", 2, true, true, {}, 1},
        {"the mode bar is shown but no gaze point: no request", 2, false, true, {}, 0},
        // The switch presses the OK or Close of the box being typed in or recording.
        {"a text edit is shown", 2, true, true, {}, 1, &VisibleEditCount},
        {"a shortcut is recorded", 2, true, true, {}, 1, &ShortcutRecorderActive},
        {"a text edit is shown and the method is dwell", 0, true, true, {}, 0, &VisibleEditCount},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        f.hookPipe = &pipe;
        f.Set(ShortcutKeycodeActivate, VK_F11);
        f.Set(ActivationMethod, c.method);
        f.Set(MouseMode, 2);
        FlagWindows::SetShown(f.windows.modeBar, c.modeBarShown);
        if (c.gaze)
            f.Fixate({300.0, 400.0}, 0, 100);
        if (c.typingCount)
            *c.typingCount = 1;
        StartAndPress(f, {{HookMessage::KeyDown, VK_F11}});
        EXPECT_EQ(f.Inputs(), c.inputs);
        EXPECT_EQ(f.tracker.switchRequest.load(), c.switchRequest);
        VisibleEditCount = 0;
        ShortcutRecorderActive = 0;
    }
}

// Holds a GUI thread until released, as a long drawing on a loaded machine does.
struct GuiThreadHold {
    void Hold(HANDLE release) { WaitForSingleObject(release, 2 * kWait); }
};

TEST_F(OverlayWindow, MouseEventsPassWhileItsGuiThreadIsBusyAndAKeyPressedThenStillActs) {
    f.Set(ShortcutKeycodePause, VK_F5);
    StartAndPress(f, {});
    GuiThreadHold hold;
    UniqueEvent release = test_events::NewEvent();
    ASSERT_TRUE(f.Overlay().PostCall(
        MakeMarshalledCallback<UIWindowsRoot>(&f.Overlay(), &hold, &GuiThreadHold::Hold, release.Get()).release()));

    // The pipe holds few messages: a reader waiting for the overlay at each move would leave the
    // hooks' writes, the key's among them, nowhere to go.
    hooktest::Listener listener(pipe, heard, "test");
    const size_t before = heard.Entries().size();
    constexpr size_t kMoves = 12;
    for (size_t i = 0; i < kMoves; ++i)
        ASSERT_TRUE(client.SendRecord(HookMessage::MouseMove, 0));
    EXPECT_TRUE(heard.WaitForCount(before + kMoves, kWait / 2)) << "the moves waited for the busy overlay";

    ASSERT_TRUE(client.SendRecord(HookMessage::KeyDown, VK_F5));
    SetEvent(release.Get());
    EXPECT_TRUE(heard.WaitForCount(before + kMoves + 1, kWait));
    EXPECT_TRUE(WaitUntil([&] { return f.store.GetInt(MouseMode) == 0; }));
}

TEST(OffScreenActivation, TheZoneIsTheMiddleThirdOfTheEdgeBeyondTheScreen) {
    struct Case {
        int32_t edge;
        Vector2<double> gaze;
        bool inZone;
    };
    // On the 1920 x 1080 monitor of the test display.
    const Case cases[] = {
        {1, {640, 1129}, true},  {1, {1279, 1328}, true}, {1, {639, 1129}, false}, {1, {1280, 1200}, false},
        {1, {700, 1128}, false}, {1, {700, 1329}, false}, {2, {640, -50}, true},   {2, {640, -49}, false},
        {3, {-249, 360}, true},  {3, {-50, 719}, true},   {3, {-49, 500}, false},  {3, {-100, 720}, false},
        {4, {1969, 360}, true},  {4, {2168, 719}, true},  {4, {1968, 500}, false}, {0, {640, 1129}, false},
        {5, {640, 1129}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.edge) + " " + std::to_string(c.gaze.x) + "," + std::to_string(c.gaze.y));
        OverlayFixture f;
        f.Set(OffScreenActivation, c.edge);
        TessivoOverlay& overlay = f.Overlay();
        ASSERT_EQ(overlay.screen.bounds.right - overlay.screen.bounds.left + 1, 1920);
        ASSERT_EQ(overlay.screen.bounds.bottom - overlay.screen.bounds.top + 1, 1080);
        f.dwell.StartDwellAt({5, 5}, &overlay);
        overlay.CheckOffScreenActivation(true, c.gaze);
        EXPECT_EQ(f.dwell.visible, !c.inZone);
    }
}

TEST(OffScreenActivation, HalfASecondBeyondTheEdgeShowsTheModeBarAndAgainHidesIt) {
    OverlayFixture f;
    f.Set(OffScreenActivation, 1);
    TessivoOverlay& overlay = f.Overlay();
    const Vector2<double> below{900.0, 1200.0};
    UIWindowsRoot& modeBar = f.windows.modeBar;

    // Somewhere else first: a fixation that filled the whole buffer would keep its first length.
    f.Fixate({300.0, 300.0}, 0, 50);
    f.Fixate(below, 100, 590);
    f.Fixate(below, 599, 599);
    overlay.GazeTick();
    EXPECT_FALSE(modeBar.IsShown()) << "499 ms";
    f.Fixate(below, 600, 600);
    overlay.GazeTick();
    EXPECT_TRUE(modeBar.IsShown()) << "500 ms";

    // Too soon after the last activation, then a bar that takes no gaze, then one that does.
    f.Fixate(below, 610, 1600);
    overlay.GazeTick();
    EXPECT_TRUE(modeBar.IsShown());
    f.Fixate(below, 1610, 1700);
    overlay.GazeTick();
    EXPECT_TRUE(modeBar.IsShown());
    modeBar.gazeActivationEnabled = true;
    overlay.GazeTick();
    EXPECT_EQ(modeBar.targetOpacity, 0);
}

}  // namespace
