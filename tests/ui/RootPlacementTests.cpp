// Where a root window is and what it shows: moves in both directions, the monitor, the z-order,
// its title, layered drawing, and the tracker manager's tick reaching the tree on the GUI thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

#include "TreeSupport.h"
#include "core/Callback.h"
#include "tracking/EyeTracker.h"

using namespace treetest;

namespace {

class NoticeCounter {
public:
    NoticeCounter() { WindowStateChangedEvent.Add(this, MakeDirectCallback(this, &NoticeCounter::Heard)); }
    ~NoticeCounter() { WindowStateChangedEvent.Remove(this); }
    void Heard() { ++count; }
    std::atomic<int> count{0};
};

RECT WindowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

TEST(RootPlacement, SetRectMovesTheWindowAndOutsideMovesComeBack) {
    TestRoot root(100, 800, 80, 60);
    root.title = L"placement test";
    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    WCHAR text[64] = {};
    GetWindowTextW(root.hwnd, text, 64);
    EXPECT_STREQ(text, L"placement test");

    auto ownedStretched = std::make_unique<UIWindows>();
    ownedStretched->layout.x = {LayoutPixels, 0.0f, 0};
    ownedStretched->layout.right = {LayoutPixels, 0.0f, 0};
    ownedStretched->layout.height = {LayoutPixels, 0.0f, 10};
    UIWindows* stretched = nullptr;
    GuiCall::On(&root, [&] {
        stretched = root.AddChild(std::move(ownedStretched));
        stretched->Show(0);
    });

    // Placement belongs to the GUI thread like every tree change.
    ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetRect({150, 820}, {120, 70}, false); }));
    RECT r = WindowRect(root.hwnd);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 820);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 70);
    GuiCall::On(&root, [&] { EXPECT_EQ(stretched->size.x, 120); });

    NoticeCounter notices;
    SetWindowPos(root.hwnd, nullptr, 200, 810, 90, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    GuiCall::On(&root, [&] {
        EXPECT_EQ(root.position, Vector2<int>(200, 810));
        EXPECT_EQ(root.size, Vector2<int>(90, 50));
        EXPECT_EQ(stretched->size.x, 90);  // the tree was laid out again
    });
    EXPECT_GE(notices.count, 1);
}

TEST(RootPlacement, TheMinimumSizeHoldsForTheWindowToo) {
    TestRoot root(100, 900, 80, 60);
    root.Show(ShowDefaultMode);
    ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetMinSize({100, 70}); }));
    RECT r = WindowRect(root.hwnd);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 70);
    SetWindowPos(root.hwnd, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitUntil([&] {
        RECT now = WindowRect(root.hwnd);
        return now.right - now.left == 100 && now.bottom - now.top == 70;
    }));
    EXPECT_EQ(root.size, Vector2<int>(100, 70));
}

TEST(RootPlacement, AnotherMonitorCentresAPlacedWindowAtItsMinimumSize) {
    UIWindowsRoot root;
    root.minSize = {200, 100};
    root.position = {10, 10};
    root.size = {300, 300};
    root.SetMonitor(2);  // any monitor: the one the test display has
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(root.position, Vector2<int>(int(desktop.right) / 2 - 100, int(desktop.bottom) / 2 - 50));
    EXPECT_EQ(root.size, Vector2<int>(200, 100));
    EXPECT_FALSE(root.thread.HasThread());  // placing does not make the window

    UIWindowsRoot unplaced;
    unplaced.SetMonitor(2);
    EXPECT_EQ(unplaced.position.x, INT_MIN);  // nothing to centre yet
}

TEST(RootPlacement, PlaceBelowNeedsBothWindowsShown) {
    TestRoot lower(400, 800, 50, 50);
    TestRoot upper(420, 820, 50, 50);
    EXPECT_FALSE(lower.PlaceBelow(&upper));  // no windows yet
    lower.Show(ShowDefaultMode);
    EXPECT_FALSE(lower.PlaceBelow(&upper));
    upper.Show(ShowDefaultMode);
    EXPECT_TRUE(lower.PlaceBelow(&upper));
    EXPECT_EQ(GetWindow(upper.hwnd, GW_HWNDNEXT), lower.hwnd.load());
}

TEST(RootPlacement, ALayeredRootShowsThroughItsTransparentPixels) {
    const int x = 600;
    const int y = 800;
    Color32i below = ScreenPixel(x + 35, y + 15);
    TestRoot root(x, y, 50, 30);
    root.frameFlags |= FrameLayered;
    root.backgroundColor = {0, 0, 0, 0};
    root.AddChild(Block(0, 0, 25, 30, {0, 0, 255, 255}));
    root.children[0]->flags |= ElementVisible;
    root.children[0]->currentOpacity = 255;
    root.Show(ShowDefaultMode);
    EXPECT_TRUE(GetWindowLongW(root.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 10, y + 15) == Color32i(0, 0, 255, 255); }));
    EXPECT_EQ(ScreenPixel(x + 35, y + 15), below);
}

class TickProbe : public UIWindows {
public:
    int GazeTick() override {
        ++ticks;
        thread = GetCurrentThreadId();
        return UIWindows::GazeTick();
    }
    std::atomic<int> ticks{0};
    std::atomic<DWORD> thread{0};
};

TEST(RootPlacement, TheTrackerTickRunsTheTreeOnTheGuiThread) {
    EyeTracker* tracker = EyeTracker::Instance();
    ASSERT_NE(tracker, nullptr);
    {
        TestRoot root(700, 900, 40, 40);
        auto* probe = root.AddChild(std::make_unique<TickProbe>());
        root.Show(ShowDefaultMode);  // the window's creation subscribes the tick
        int atShow = probe->ticks;   // showing ticks once
        tracker->listeners.Fire(true);
        EXPECT_TRUE(WaitUntil([&] { return probe->ticks > atShow; }));
        EXPECT_EQ(probe->thread, root.GuiThreadId());
        root.Close();
        // Closed: unsubscribed, so a tick reaches nothing (and does not start the window again).
        int atClose = probe->ticks;
        tracker->listeners.Fire(true);
        Sleep(100);
        EXPECT_EQ(probe->ticks, atClose);
        EXPECT_EQ(root.hwnd, nullptr);
    }
    EyeTracker::DestroyInstance();
}

}  // namespace
