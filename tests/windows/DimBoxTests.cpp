// The dimming box as a real window over the test screen: invisible at first, faded in and out over
// a coloured window, letting clicks through to it, and keeping to the active monitor. The box
// covers the whole screen while shown, so these tests run alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ConfigStore.h"
#include "core/ScreenInfo.h"
#include "ui/TreeSupport.h"
#include "windows/DimBox.h"

using namespace treetest;

namespace {

// Green and blue are zero, so a darkened pixel of this colour must keep g at 0 whatever its red
// has become.
constexpr Color32i kRed{255, 0, 0, 255};

// A box that records its opacity after every tick of the fade.
class RecordingDimBox : public DimBox {
public:
    // Closes the window while steps and the OnTimer override still exist. By the time the base
    // destructor runs, both are gone.
    ~RecordingDimBox() override { Close(); }
    int OnTimer(int timerId) override {
        // Compared before the base call, because the last tick ends the fade and clears fadeTimer.
        // Tested afterwards, that tick would not count and the final 128 or 0 would be missing
        // from steps.
        const bool fading = fadeTimer != 0 && timerId == fadeTimer;
        const int result = DimBox::OnTimer(timerId);
        if (fading)
            steps.push_back(currentOpacity);
        return result;
    }
    std::vector<int> steps;  // GUI thread
};

RECT DimBoxWindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// ScreenInfo's right and bottom are the last pixels inside the monitor, while a Win32 RECT ends
// one past them. A monitor 1920 wide at 0 has right 1919 there and 1920 here.
RECT MonitorRect(int which) {
    const Rect<int> m = ScreenInfo(which).bounds;
    return {m.left, m.top, m.right + 1, m.bottom + 1};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class DimBoxScreen : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1910, 1070);  // away from the windows of the tests
        // Set before the box is made, so that it starts out on monitor 0 whatever an earlier test
        // left.
        ConfigStore::Instance()->SetInt(ActiveScreen, 0);
        box = std::make_unique<RecordingDimBox>();
        ASSERT_NE(box->hwnd, nullptr);
    }
    void TearDown() override {
        // The box goes first, so that putting the setting back does not move a live box.
        box.reset();
        ConfigStore::Instance()->SetInt(ActiveScreen, 0);
    }

    // Runs body on the box's own thread, where steps and the fade fields change. A failed ASSERT
    // returns from this helper only, and the calling test goes on.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(box.get(), body)); }
    // Both conditions are needed: the timer is also 0 before a fade begins, and the opacity alone
    // would not show that the fade has ended. If the call fails, the answer stays false.
    bool FadeDone(int opacity) {
        bool done = false;
        OnGui([&] { done = box->fadeTimer == 0 && box->currentOpacity == opacity; });
        return done;
    }

    std::unique_ptr<RecordingDimBox> box;
};

TEST_F(DimBoxScreen, StartsInvisibleAsATopmostClickThroughLayer) {
    EXPECT_FALSE(IsWindowVisible(box->hwnd));
    EXPECT_FALSE(box->IsShown());
    const LONG exStyle = GetWindowLongW(box->hwnd, GWL_EXSTYLE);
    // Layered together with transparent is what lets the mouse through to the windows beneath; the
    // tool window style keeps the box off the taskbar.
    for (LONG bit : {LONG(WS_EX_TOPMOST), LONG(WS_EX_LAYERED), LONG(WS_EX_TRANSPARENT), LONG(WS_EX_TOOLWINDOW)})
        EXPECT_TRUE(exStyle & bit) << std::hex << bit;
    WCHAR text[64] = {};
    GetClassNameW(box->hwnd, text, 64);
    EXPECT_STREQ(text, L"DimBox");
    GetWindowTextW(box->hwnd, text, 64);
    EXPECT_STREQ(text, L"Tessivo Dim overlay window");
}

TEST_F(DimBoxScreen, FadesInToTheAskedDarknessOverTheScreenAndOutToHidden) {
    TestRoot below(300, 300, 80, 80);
    below.backgroundColor = kRed;
    below.Show(ShowDefaultMode);
    // Red must be on the screen before the fade, or a dark pixel later would prove nothing about
    // the box.
    ASSERT_TRUE(WaitUntil([] { return ScreenPixel(340, 340) == kRed; }));

    box->FadeTo(128);
    ASSERT_TRUE(WaitUntil([&] { return FadeDone(128); }));
    // Each tick adds 20 and the last is cut to the target: 120 + 20 would be 140, so it ends at
    // 128.
    OnGui([&] { EXPECT_EQ(box->steps, (std::vector<int>{20, 40, 60, 80, 100, 120, 128})); });
    EXPECT_TRUE(IsWindowVisible(box->hwnd));
    EXPECT_TRUE(SameRect(DimBoxWindowRect(box->hwnd), MonitorRect(0)));
    EXPECT_TRUE(GetWindowLongW(box->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Without a compositor the half-transparent black shows as black; with one, as dark red.
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(340, 340).r <= 130; }));
    EXPECT_EQ(ScreenPixel(340, 340).g, 0);

    // Emptied so that the next comparison sees the fade out alone.
    OnGui([&] { box->steps.clear(); });
    box->FadeTo(0);
    ASSERT_TRUE(WaitUntil([&] { return !box->IsShown(); }));
    // The same step downwards, stopped at zero: 8 - 20 would be negative, so the last value is 0.
    OnGui([&] { EXPECT_EQ(box->steps, (std::vector<int>{108, 88, 68, 48, 28, 8, 0})); });
    EXPECT_FALSE(IsWindowVisible(box->hwnd));
    EXPECT_TRUE(WaitUntil([] { return ScreenPixel(340, 340) == kRed; }));
}

TEST_F(DimBoxScreen, ClicksOnTheDarkenedScreenReachTheWindowBelow) {
    auto log = std::make_shared<ProbeElement::Log>();
    TestRoot below(500, 300, 80, 80);
    below.AddChild(ProbeAt(0, 0, 80, 80, log));
    below.Child(0)->flags |= ElementVisible;
    below.Show(ShowDefaultMode);
    box->FadeTo(128);
    ASSERT_TRUE(WaitUntil([&] { return FadeDone(128); }));

    // The centre of the window below, which spans 500 to 580 across and 300 to 380 down.
    EXPECT_EQ(WindowFromPoint({540, 340}), below.hwnd.load());
    SetCursorPos(540, 340);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // SendInput only queues the events and returns how many it inserted, so their arrival has to
    // be waited for.
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    bool clicked = WaitUntil([&] {
        bool down = false;
        // The log is read on the thread of the window below, which also handles the click.
        GuiCall::On(&below, [&] {
            for (const char* event : log->events)
                down = down || std::string(event) == "down";
        });
        return down;
    });
    EXPECT_TRUE(clicked);
    SetCursorPos(1910, 1070);
}

TEST_F(DimBoxScreen, AWindowMovedAwayComesBackOverTheWholeMonitor) {
    box->FadeTo(128);
    ASSERT_TRUE(WaitUntil([&] { return FadeDone(128); }));
    // Moved from outside, with no further call to the box: it has to notice the change and restore
    // its rectangle by itself.
    SetWindowPos(box->hwnd, nullptr, 100, 100, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitUntil([&] { return SameRect(DimBoxWindowRect(box->hwnd), MonitorRect(0)); }));
}

// Runs on the tests' two-monitor display (ctest's windows_tests_two_monitors).
class DimBoxOnTwoMonitors : public DimBoxScreen {};

TEST_F(DimBoxOnTwoMonitors, FollowsTheActiveScreenSetting) {
    // Fails on a single monitor instead of passing without having tested the move.
    ASSERT_GE(GetSystemMetrics(SM_CMONITORS), 2) << "needs the two-monitor display";
    box->FadeTo(128);
    ASSERT_TRUE(WaitUntil([&] { return FadeDone(128); }));
    // Only the setting changes; FadeTo is not called again, so the move must come from the box's
    // subscription to the store.
    ConfigStore::Instance()->SetInt(ActiveScreen, 1);
    EXPECT_TRUE(WaitUntil([&] { return SameRect(DimBoxWindowRect(box->hwnd), MonitorRect(1)); }));
    ConfigStore::Instance()->SetInt(ActiveScreen, 0);
    EXPECT_TRUE(WaitUntil([&] { return SameRect(DimBoxWindowRect(box->hwnd), MonitorRect(0)); }))
        << DimBoxWindowRect(box->hwnd).left << "," << DimBoxWindowRect(box->hwnd).top << " - "
        << DimBoxWindowRect(box->hwnd).right << "," << DimBoxWindowRect(box->hwnd).bottom;
}

TEST(DimBoxInstance, OneBoxUntilItIsDeletedThenSettingsChangesReachNothing) {
    ConfigStore& store = *ConfigStore::Instance();
    DimBox* box = DimBox::Instance();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DimBox::Instance(), box);
    EXPECT_EQ(DimBox::Existing(), box);
    delete box;
    EXPECT_EQ(DimBox::Existing(), nullptr) << "the instance outlived its box";
    // Its subscription went with it: a change now must not reach the deleted box.
    EXPECT_FALSE(store.changeListeners.Remove(box));
    // Two real changes, ending at 0 so that the next box is expected on monitor 0.
    store.SetInt(ActiveScreen, 1);
    store.SetInt(ActiveScreen, 0);

    // A new box, made, hidden and covering the active monitor as the first did.
    DimBox* again = DimBox::Instance();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->hwnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(again->hwnd));
    // The rectangle is already right while the window is hidden, before any FadeTo.
    EXPECT_TRUE(WaitUntil([&] { return SameRect(DimBoxWindowRect(again->hwnd), MonitorRect(0)); }));
    // Leaves no instance behind for the tests that follow.
    delete again;
}

}  // namespace
