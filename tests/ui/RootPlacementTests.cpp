// Where a root window is and what it shows: moves in both directions, the monitor, the z-order,
// its title, layered drawing (whole and in parts), and the tracker manager's tick reaching the tree
// on the GUI thread while the window is shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "TreeSupport.h"
#include "core/Callback.h"
#include "tracking/EyeTracker.h"
#include "ui/PixelArea.h"
#include "ui/RenderContext.h"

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

    // Already in place: no move, so no notice that would start another round of stacking.
    NoticeCounter notices;
    EXPECT_TRUE(lower.PlaceBelow(&upper));
    GuiCall::On(&lower, [] {});
    EXPECT_EQ(notices.count, 0);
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
    root.Child(0)->flags |= ElementVisible;
    root.Child(0)->currentOpacity = 255;
    root.Show(ShowDefaultMode);
    EXPECT_TRUE(GetWindowLongW(root.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 10, y + 15) == Color32i(0, 0, 255, 255); }));
    EXPECT_EQ(ScreenPixel(x + 35, y + 15), below);

    // Hidden, it keeps no picture; shown again, it draws anew.
    GuiCall::On(&root, [&] { EXPECT_TRUE(root.renderContext && root.renderContext->HasTarget()); });
    root.Hide();
    GuiCall::On(&root, [&] { EXPECT_FALSE(root.renderContext && root.renderContext->HasTarget()); });
    root.Show(ShowDefaultMode);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 10, y + 15) == Color32i(0, 0, 255, 255); }));
}

// A large layered window whose content is its one shown block: only the block is drawn.
class PartRoot : public TestRoot {
public:
    using TestRoot::TestRoot;
    std::optional<Rect<int>> GetLayeredContent() override {
        for (UIWindows* child : Children())
            if (child->IsShown())
                return child->GetRect();
        return NoArea();
    }
};

// The visible windows of thread, with their rectangles.
std::vector<RECT> VisibleWindowsOf(DWORD thread) {
    std::vector<RECT> found;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<RECT>*>(list)->push_back(WindowRect(window));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool HasWindowAt(const std::vector<RECT>& windows, const RECT& r) {
    for (const RECT& w : windows)
        if (w.left == r.left && w.top == r.top && w.right == r.right && w.bottom == r.bottom)
            return true;
    return false;
}

TEST(RootPlacement, ALayeredRootThatNamesItsContentShowsItWhereItIsNow) {
    const int x = 500;
    const int y = 700;
    const Color32i blue{0, 0, 255, 255};
    const Color32i belowFirst = ScreenPixel(x + 10, y + 10);
    const Color32i belowSecond = ScreenPixel(x + 210, y + 110);
    PartRoot root(x, y, 300, 200);
    root.frameFlags |= FrameLayered;
    root.backgroundColor = {0, 0, 0, 0};
    UIWindows* block = root.AddChild(Block(0, 0, 20, 20, blue));
    block->flags |= ElementVisible;
    block->currentOpacity = 255;
    root.Show(ShowDefaultMode);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(x + 10, y + 10) == blue; }));
    EXPECT_EQ(ScreenPixel(x + 210, y + 110), belowSecond);

    // Moved far away: the old place is cleared, the new one drawn, the window still covers it all;
    // the block is shown by a window of its own size, so a frame costs the block's pixels.
    GuiCall::On(&root, [&] { block->SetPosition({200, 100}, false); });
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 210, y + 110) == blue; }));
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 10, y + 10) == belowFirst; }));
    const RECT placed = WindowRect(root.hwnd);
    EXPECT_EQ(placed.right - placed.left, 300);
    EXPECT_EQ(placed.bottom - placed.top, 200);
    EXPECT_TRUE(HasWindowAt(VisibleWindowsOf(root.GuiThreadId()), RECT{x + 200, y + 100, x + 220, y + 120}));

    // Gone: nothing is left on the screen; hidden and shown again, nothing old comes back.
    GuiCall::On(&root, [&] { block->Hide(); });
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(x + 210, y + 110) == belowSecond; }));
    root.Hide();
    root.Show(ShowDefaultMode);
    GuiCall::On(&root, [&] { root.Render(); });
    EXPECT_EQ(ScreenPixel(x + 210, y + 110), belowSecond);
    EXPECT_EQ(ScreenPixel(x + 10, y + 10), belowFirst);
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
        // Closed: unsubscribed, so a tick reaches nothing (and does not start the window again: a
        // subscribed window's tick is queued, and its window started, within the firing itself).
        int atClose = probe->ticks;
        tracker->listeners.Fire(true);
        EXPECT_EQ(root.hwnd, nullptr);
        EXPECT_FALSE(tracker->listeners.Remove(static_cast<UIWindowsRoot*>(&root)))
            << "still subscribed after its close";
        EXPECT_EQ(probe->ticks, atClose);
    }
    EyeTracker::DestroyInstance();
}

TEST(RootPlacement, AHiddenWindowTakesNoTickUnlessItAsksForThem) {
    EyeTracker* tracker = EyeTracker::Instance();
    ASSERT_NE(tracker, nullptr);
    {
        TestRoot plain(700, 900, 40, 40);
        TestRoot always(760, 900, 40, 40);
        always.behaviourFlags |= WindowTicksWhileHidden;
        auto* plainProbe = plain.AddChild(std::make_unique<TickProbe>());
        auto* alwaysProbe = always.AddChild(std::make_unique<TickProbe>());
        plain.Show(ShowDefaultMode);
        always.Show(ShowDefaultMode);
        plain.Hide();
        always.Hide();
        const int plainHidden = plainProbe->ticks;
        const int alwaysHidden = alwaysProbe->ticks;
        // The tick list runs on this thread: a tick it queued runs before the calls below.
        tracker->listeners.Fire(true);
        ASSERT_TRUE(GuiCall::On(&plain, [] {}));
        ASSERT_TRUE(GuiCall::On(&always, [] {}));
        EXPECT_EQ(plainProbe->ticks, plainHidden);
        EXPECT_EQ(alwaysProbe->ticks, alwaysHidden + 1);

        plain.Show(ShowDefaultMode);
        const int plainShown = plainProbe->ticks;
        tracker->listeners.Fire(true);
        ASSERT_TRUE(GuiCall::On(&plain, [] {}));
        EXPECT_EQ(plainProbe->ticks, plainShown + 1);
    }
    EyeTracker::DestroyInstance();
}

}  // namespace
