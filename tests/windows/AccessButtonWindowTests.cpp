// The access button as the user meets it: a real window at the middle of the chosen edge of the
// active monitor, sized by the setting, half transparent until the gaze lights it, toggling the mode
// bar by a real mouse click and by gaze, and telling the gaze overlay (on another thread) where it
// is. It is a topmost window at the screen's edges, so these tests run on the two-monitor display,
// where no other test program looks.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/ConfigStore.h"
#include "core/ScreenInfo.h"
#include "gaze/ProgramWindows.h"
#include "tracking/EyeTracker.h"
#include "ui/CanvasSupport.h"
#include "ui/ScreenGrab.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsImage.h"
#include "windows/AccessButtonWindow.h"

using namespace treetest;

namespace {

constexpr int kTop = 1, kBottom = 2, kLeft = 3, kRight = 4;

// The other windows as the access button sees them: flags only, and a count of each opener's calls.
class ModeBarWindows final : public ProgramWindows {
public:
    UIWindowsRoot* ModeBar() override { return &modeBar; }
    UIWindowsRoot* SettingsWindow() override { return &settings; }
    UIWindowsRoot* Wizard() override { return &wizard; }
    void ShowModeBar() override {
        SetShown(modeBar, true);
        ++shown;
    }
    void HideModeBar() override {
        SetShown(modeBar, false);
        ++hidden;
    }

    static void SetShown(UIWindowsRoot& window, bool shown) {
        if (shown)
            window.flags |= ElementVisible;
        else
            window.flags &= static_cast<uint8_t>(~ElementVisible);
    }

    UIWindowsRoot modeBar;
    UIWindowsRoot settings;
    UIWindowsRoot wizard;
    std::atomic<int> shown{0};
    std::atomic<int> hidden{0};
};

RECT AccessButtonRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

void ClickAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

class AccessButtonShown : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(700, 700);  // away from every edge
        canvastest::LoadResourceLibrary();
        Set(ActiveScreen, 0);
        Set(AccessButton, kTop);
        Set(AccessButtonSize, 0);
        Set(MouseMode, 1);
        window = AccessButtonWindow::InstanceWith(windows);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd) && Settled(128); }));
    }
    void TearDown() override {
        delete window;
        SetCursorPos(700, 700);
        Set(ActiveScreen, 0);
        Set(AccessButton, 0);
        Set(MouseMode, 0);
    }

    static void Set(EID id, int32_t value) { ConfigStore::Instance()->SetInt(id, value); }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(window, body)); }
    bool Settled(int opacity) {
        bool settled = false;
        GuiCall::On(window, [&] { settled = window->fadeTimer == 0 && window->currentOpacity == opacity; });
        return settled;
    }
    bool At(const RECT& expected) {
        const RECT r = AccessButtonRect(window->hwnd);
        return r.left == expected.left && r.top == expected.top && r.right == expected.right &&
               r.bottom == expected.bottom;
    }
    RECT ButtonRect() {
        Rect<int> r;
        OnGui([&] { r = window->button->GetScreenRect(); });
        return {r.left, r.top, r.right + 1, r.bottom + 1};
    }

    // At every edge of the active monitor: the window where the table says, shown half transparent,
    // and a real click on it shows the mode bar, a dwell on it hides the bar again.
    struct EdgeCase {
        int edge;
        int size;
        RECT expected;  // window rectangle on the screen
    };
    void CheckEdges(std::initializer_list<EdgeCase> cases) {
        for (const EdgeCase& c : cases) {
            SCOPED_TRACE("edge " + std::to_string(c.edge) + ", size " + std::to_string(c.size));
            ModeBarWindows::SetShown(windows.modeBar, false);
            const int shownBefore = windows.shown.load();
            const int hiddenBefore = windows.hidden.load();
            Set(AccessButtonSize, c.size);
            Set(AccessButton, c.edge);
            EXPECT_TRUE(WaitUntil([&] { return At(c.expected); })) << Describe(AccessButtonRect(window->hwnd));
            EXPECT_TRUE(WaitUntil([&] { return Settled(128); }));

            const RECT button = ButtonRect();
            ClickAt((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            EXPECT_TRUE(WaitUntil([&] { return windows.shown.load() == shownBefore + 1; }))
                << "a click shows the mode bar";
            EXPECT_TRUE(windows.modeBar.IsShown());
            SetCursorPos(700, 700);

            windows.modeBar.gazeActivationEnabled = true;
            OnGui([&] { window->button->GazeActivate(); });
            EXPECT_EQ(windows.hidden.load(), hiddenBefore + 1) << "a dwell hides the mode bar that takes the gaze";
            EXPECT_FALSE(windows.modeBar.IsShown());
        }
    }

    ModeBarWindows windows;  // outlives the window
    AccessButtonWindow* window = nullptr;
};

TEST_F(AccessButtonShown, SitsInTheMiddleOfTheChosenEdgeAndTogglesTheModeBarThere) {
    const LONG exStyle = GetWindowLongW(window->hwnd, GWL_EXSTYLE);
    for (LONG bit : {LONG(WS_EX_TOPMOST), LONG(WS_EX_LAYERED), LONG(WS_EX_TOOLWINDOW)})
        EXPECT_TRUE(exStyle & bit) << std::hex << bit;
    WCHAR text[64] = {};
    GetClassNameW(window->hwnd, text, 64);
    EXPECT_STREQ(text, L"AccessButtonWindow");

    // On the 1920 x 1080 primary monitor: 5 % of its width at size 0 (96 x 54), 22 % at 200 (422 x 237).
    CheckEdges({
        {kTop, 0, {911, 0, 1007, 54}},
        {kBottom, 0, {911, 1025, 1007, 1079}},
        {kLeft, 0, {0, 512, 96, 566}},
        {kRight, 0, {1823, 512, 1919, 566}},
        {kTop, 200, {748, 0, 1170, 237}},
        {kRight, 200, {1497, 421, 1919, 658}},
    });
}

TEST_F(AccessButtonShown, PlacementZeroFadesItOutAndAnEdgeBringsItBackHalfTransparent) {
    Set(AccessButton, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window->hwnd); }));
    EXPECT_TRUE(WaitUntil([&] { return !window->HitTest({959, 20}); })) << "a hidden button is hit nowhere";
    Set(AccessButton, kBottom);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window->hwnd) && Settled(128); }));
    EXPECT_TRUE(At({911, 1025, 1007, 1079}));
}

// The gaze overlay asks from its own thread, as this test does.
TEST_F(AccessButtonShown, IsHitOnTheButtonAndUpToAHundredPixelsAboveIt) {
    Set(AccessButton, kBottom);
    ASSERT_TRUE(WaitUntil([&] { return At({911, 1025, 1007, 1079}); }));
    const RECT r = ButtonRect();
    const Rect<int> b(r.left, r.top, r.right, r.bottom);  // right and bottom exclusive
    const int middle = (b.left + b.right) / 2;
    struct Case {
        const char* name;
        Vector2<int> point;
        bool hit;
    };
    const Case cases[] = {
        {"middle", Vector2<int>(middle, (b.top + b.bottom) / 2), true},
        {"top left corner", Vector2<int>(b.left, b.top), true},
        {"bottom right corner", Vector2<int>(b.right - 1, b.bottom - 1), true},
        {"100 px above", Vector2<int>(middle, b.top - 100), true},
        {"101 px above", Vector2<int>(middle, b.top - 101), false},
        {"left beside", Vector2<int>(b.left - 1, b.top), false},
        {"right beside", Vector2<int>(b.right, b.top - 50), false},
        {"below", Vector2<int>(middle, b.bottom), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(WaitUntil([&] { return window->HitTest(c.point) == c.hit; }));
    }
}

TEST_F(AccessButtonShown, TogglesOnlyAModeBarThatTakesTheGazeAndHidesTheSettingsWindow) {
    windows.modeBar.gazeActivationEnabled = false;
    ModeBarWindows::SetShown(windows.modeBar, true);
    OnGui([&] { window->button->GazeActivate(); });
    EXPECT_EQ(windows.hidden.load(), 0) << "a mode bar that does not take the gaze stays";

    ModeBarWindows::SetShown(windows.modeBar, false);
    OnGui([&] { window->button->GazeActivate(); });
    EXPECT_EQ(windows.shown.load(), 1);
    EXPECT_EQ(windows.settings.shownOpacity, 255) << "a hidden settings window keeps the opacity it shows with";

    ModeBarWindows::SetShown(windows.modeBar, false);
    windows.settings.behaviourFlags = 0;
    windows.settings.Show(ShowDefaultMode);
    OnGui([&] { window->button->GazeActivate(); });
    EXPECT_EQ(windows.shown.load(), 2);
    EXPECT_TRUE(WaitUntil([&] { return !windows.settings.IsShown(); })) << "a shown settings window fades out";
}

// The 5-px frame around the button shows the tracking quality: a new colour reaches the screen at
// the tick that takes it, without waiting for some other redraw.
TEST_F(AccessButtonShown, ItsFrameShowsANewTrackingColourAtOnce) {
    const Color32i stale{255, 0, 255, 255};
    OnGui([&] {
        window->SetBackgroundColor(stale);
        window->Render();
    });
    RECT placed = AccessButtonRect(window->hwnd);
    const int frameX = placed.left + 2;
    const int frameY = (placed.top + placed.bottom) / 2;
    auto frameNear = [&](const Color32i& colour) {
        // Half transparent over the black of a display without a compositor.
        const Color32i shown = {static_cast<uint8_t>(colour.r * 128 / 255), static_cast<uint8_t>(colour.g * 128 / 255),
                                static_cast<uint8_t>(colour.b * 128 / 255), 255};
        return screentest::Near(screentest::ScreenGrab(frameX, frameY, 1, 1).At(0, 0), shown);
    };
    ASSERT_TRUE(WaitUntil([&] { return frameNear(stale); }));

    const Color32i tracking = EyeTracker::Instance()->GetTrackingStatus().colour;
    ASSERT_NE(tracking, stale);
    OnGui([&] { window->GazeTick(); });
    EXPECT_TRUE(WaitUntil([&] { return frameNear(tracking); }));
}

TEST_F(AccessButtonShown, AModeChangeShowsItsIconBrieflyAndThePausedModeKeepsIt) {
    struct Case {
        int32_t mode;
        bool stays;
    };
    for (const Case& c : {Case{2, false}, Case{0, true}, Case{4, false}, Case{0, true}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Set(MouseMode, c.mode);
        bool shownWithPicture = false;
        ASSERT_TRUE(WaitUntil([&] {
            GuiCall::On(window, [&] {
                shownWithPicture = window->lastMouseMode == c.mode && window->modeIcon->ownedImage &&
                                   window->modeIcon->ownedImage->width > 0;
            });
            return shownWithPicture;
        }));
        bool iconShown = true;
        // The icon fades in steps of 5 every 20 ms: about a second from full to nothing.
        EXPECT_EQ(WaitUntil(
                      [&] {
                          GuiCall::On(window, [&] { iconShown = window->modeIcon->IsShown(); });
                          return !iconShown;
                      },
                      c.stays ? 1500 : 5000),
                  !c.stays);
    }
}

TEST_F(AccessButtonShown, TurnsOpaqueWhileLitAndIsLeftAloneWhileTheWizardIsShown) {
    OnGui([&] {
        window->button->highlightLevel = 255;
        window->button->highlightTimer = 0;
        window->UpdateOpacity();
    });
    EXPECT_TRUE(WaitUntil([&] { return Settled(255); })) << "fully lit";

    ModeBarWindows::SetShown(windows.wizard, true);
    OnGui([&] {
        window->button->highlightLevel = 100;
        window->UpdateOpacity();
        window->GazeTick();
    });
    EXPECT_TRUE(Settled(255)) << "the wizard is shown: no change";

    ModeBarWindows::SetShown(windows.wizard, false);
    OnGui([&] { window->UpdateOpacity(); });
    EXPECT_TRUE(WaitUntil([&] { return Settled(128); })) << "no longer lit";
}

class AccessButtonOnTwoMonitors : public AccessButtonShown {};

TEST_F(AccessButtonOnTwoMonitors, FollowsTheActiveScreenToEveryEdgeOfTheSecondMonitor) {
    ASSERT_GE(GetSystemMetrics(SM_CMONITORS), 2) << "needs the two-monitor display";
    const Rect<int> second = ScreenInfo(1).bounds;
    ASSERT_EQ(second.left, 1920);
    ASSERT_EQ(second.right - second.left + 1, 1280);
    ASSERT_EQ(second.bottom - second.top + 1, 1024);
    Set(ActiveScreen, 1);
    // On the 1280 x 1024 secondary monitor right of the primary: 64 x 51 at size 0.
    CheckEdges({
        {kTop, 0, {2527, 0, 2591, 51}},
        {kBottom, 0, {2527, 972, 2591, 1023}},
        {kLeft, 0, {1920, 486, 1984, 537}},
        {kRight, 0, {3135, 486, 3199, 537}},
    });
    Set(ActiveScreen, 0);
    EXPECT_TRUE(WaitUntil([&] { return At({1823, 512, 1919, 566}); })) << "back on the primary monitor";
}

}  // namespace
