// Root windows for real under Wine: the GUI thread and window made on first use, show modes and
// styles, one thread per root, marshalled calls, closing from other threads, and CloseAll.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ScreenGrab.h"
#include "TreeSupport.h"
#include "core/CriticalSection.h"
#include "core/ScreenInfo.h"
#include "support/Events.h"
#include "ui/Font.h"
#include "ui/MonitorArea.h"
#include "ui/RenderContext.h"
#include "ui/RootWindowRegistry.h"
#include "ui/UIWindowsDwellOverlay.h"

using namespace treetest;
using layoutrules::Pixels;

namespace {

LONG StyleOf(HWND window) {
    return GetWindowLongW(window, GWL_STYLE);
}

// A root that counts the tree notices it gets.
class CountingRoot : public TestRoot {
public:
    using TestRoot::TestRoot;
    int OnShow() override {
        ++shows;
        return TestRoot::OnShow();
    }
    int OnHide() override {
        ++hides;
        return TestRoot::OnHide();
    }
    std::atomic<int> shows{0};
    std::atomic<int> hides{0};
};

TEST(RootWindow, FirstShowMakesTheThreadAndAFramedWindowBeforeReturning) {
    UIWindowsRoot root;  // position and size unset
    EXPECT_EQ(root.hwnd, nullptr);
    EXPECT_FALSE(root.thread.HasThread());

    root.Show(ShowDefaultMode);
    HWND window = root.hwnd;
    ASSERT_NE(window, nullptr);
    EXPECT_NE(root.GuiThreadId(), GetCurrentThreadId());
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), root.GuiThreadId());
    EXPECT_EQ(root.currentShowMode, ShowFramed);
    LONG style = StyleOf(window);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_TRUE(root.IsShown());

    // Created at the platform's default place and size, which the root then knows.
    RECT placed;
    ASSERT_TRUE(GetWindowRect(window, &placed));
    EXPECT_GT(placed.right - placed.left, 0);
    EXPECT_EQ(root.size, Vector2<int>(int(placed.right - placed.left), int(placed.bottom - placed.top)));
    EXPECT_EQ(root.position, Vector2<int>(int(placed.left), int(placed.top)));

    WCHAR className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"Root Window");
    int priority = 0;
    EXPECT_TRUE(GuiCall::On(&root, [&] { priority = GetThreadPriority(GetCurrentThread()); }));
    EXPECT_EQ(priority, THREAD_PRIORITY_ABOVE_NORMAL);
}

TEST(RootWindow, AnotherModeHidesFirstThenRestylesTheWindow) {
    CountingRoot root(300, 200, 160, 120);
    root.Show(ShowFramed);
    HWND window = root.hwnd;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(StyleOf(window) & WS_THICKFRAME);
    ASSERT_FALSE(StyleOf(window) & WS_CAPTION);  // this root has no caption
    int hidesBefore = root.hides;

    root.Show(ShowFullMonitor);
    EXPECT_EQ(root.hides, hidesBefore + 1);
    LONG style = StyleOf(window);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT placed;
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, 300);
    EXPECT_EQ(placed.top, 200);
    EXPECT_EQ(placed.right - placed.left, 160);
    EXPECT_EQ(placed.bottom - placed.top, 120);
    EXPECT_EQ(root.size, Vector2<int>(160, 120));
    EXPECT_EQ(root.GetClientSize(), Vector2<int>(160, 120));

    // The same mode again: no hide, and a restyle keeps the window shown.
    int hidesNow = root.hides;
    root.Show(ShowFullMonitor);
    EXPECT_EQ(root.hides, hidesNow);
    EXPECT_TRUE(StyleOf(window) & WS_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(window));
}

// The window is made by Start before any Show (as a marshalled call makes it): the first Show must
// still keep it in the topmost band, above windows shown after it.
TEST(RootWindow, ATopmostRootStartedBeforeItsFirstShowStaysAboveLaterWindows) {
    TestRoot topmost(420, 300, 160, 120);
    topmost.frameFlags |= FrameTopmostTool;
    topmost.Start();
    ASSERT_NE(topmost.hwnd, nullptr);
    topmost.Show(ShowDefaultMode);
    EXPECT_TRUE(GetWindowLongW(topmost.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    TestRoot later(460, 340, 160, 120);
    later.Show(ShowDefaultMode);
    EXPECT_EQ(WindowFromPoint(POINT{500, 380}), topmost.hwnd.load());
    // Showing it again keeps it there.
    topmost.Show(ShowDefaultMode);
    EXPECT_EQ(WindowFromPoint(POINT{500, 380}), topmost.hwnd.load());
}

// Made before its first Show (a marshalled call, a window started at once), a layered root is
// layered from the start. A fade-in draws it before showing it, and the layered update of a window
// that is not layered fails: the window came up shown but not drawn.
TEST(RootWindow, ALayeredRootStartedBeforeItsFirstShowIsLayeredAndDrawnWhenItFadesIn) {
    const Color32i red{200, 30, 30, 255};
    TestRoot root(700, 300, 120, 80);
    root.frameFlags |= FrameLayered | FrameTopmostTool;
    root.backgroundColor = red;
    root.Start();
    ASSERT_NE(root.hwnd, nullptr);
    const LONG exStyle = GetWindowLongW(root.hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    root.FadeTo(255);
    EXPECT_TRUE(screentest::WaitForScreen(
        [&] { return screentest::Near(screentest::ScreenGrab(700, 300, 120, 80).At(60, 40), red); },
        [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); }));
}

// After a display change a full-monitor root covers its monitor as it is now (here the real
// monitor, not the rectangle measured before), and a window no monitor shows any more comes back
// onto its own monitor, where the gaze reaches it.
TEST(RootWindow, ADisplayChangeRefitsFullMonitorRootsAndBringsBackStrandedOnes) {
    const Rect<int> monitor = ScreenInfo(0).bounds;
    TestRoot overlay(1200, 100, 400, 300);
    overlay.Show(ShowDefaultMode);
    TestRoot stranded(0, 0, 10, 10);
    stranded.Show(ShowFramed);
    const Vector2<int> away{monitor.right + 400, 200};
    ASSERT_TRUE(GuiCall::On(&stranded, [&] { stranded.SetRect(away, {300, 200}, false); }));
    RECT r{};
    ASSERT_TRUE(GetWindowRect(stranded.hwnd, &r));
    ASSERT_EQ(r.left, away.x);

    for (TestRoot* root : {&overlay, &stranded})
        SendMessageW(root->hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(monitor.right + 1, monitor.bottom + 1));

    ASSERT_TRUE(GetWindowRect(overlay.hwnd, &r));
    EXPECT_EQ(Rect<int>(r.left, r.top, r.right - 1, r.bottom - 1), monitor);
    ASSERT_TRUE(GetWindowRect(stranded.hwnd, &r));
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_TRUE(monitor.Contains({static_cast<int>(r.left), static_cast<int>(r.top)}) &&
                monitor.Contains({static_cast<int>(r.right - 1), static_cast<int>(r.bottom - 1)}))
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;
}

// Moved to a monitor of another scale: the minimum size follows the scale, and the window takes the
// rectangle the system suggests, inside that monitor's work area (here a 1366 x 768 monitor whose
// taskbar leaves 728 rows), its minimum size included.
TEST(RootWindow, ADpiChangeTakesTheSuggestedRectangleInsideTheWorkAreaAndScalesTheMinimumSize) {
    const Rect<int> work = Inclusive(0, 0, 1365, 727);
    OverrideMonitorAreas([work](const Rect<int>&) { return MonitorArea{Inclusive(0, 0, 1365, 767), work}; });
    struct Undo {
        ~Undo() { OverrideMonitorAreas(nullptr); }
    } undo;
    const struct Case {
        const char* what;
        Vector2<int> minimum;  // at 96 dpi
        RECT suggested;
        Vector2<int> scaledMinimum;
        RECT placed;
    } cases[] = {
        {"taken as suggested", {200, 100}, {100, 120, 550, 420}, {300, 150}, {100, 120, 550, 420}},
        {"moved inside", {200, 100}, {1100, 600, 1550, 900}, {300, 150}, {916, 428, 1366, 728}},
        {"minimum first", {400, 300}, {200, 500, 400, 600}, {600, 450}, {200, 278, 800, 728}},
        {"minimum lowered to the work area", {400, 600}, {0, 0, 700, 500}, {600, 728}, {0, 0, 700, 728}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root(300, 200, 200, 100);
        root.Show(ShowFramed);
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetMinSize(c.minimum); }));
        SendMessageW(root.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&c.suggested));
        EXPECT_EQ(root.minSize, c.scaledMinimum);
        RECT r{};
        ASSERT_TRUE(GetWindowRect(root.hwnd, &r));
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.top, c.placed.top);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_EQ(r.bottom, c.placed.bottom);
    }
}

// A small screen lowers the minimum size for the placement there only: back on a screen where the
// window's own minimum fits, it cannot be made smaller than its layout needs again. A minimum the
// window sets itself meanwhile is its own.
TEST(RootWindow, AMinimumLoweredForASmallScreenComesBackOnALargerOne) {
    const MonitorArea small{Inclusive(0, 0, 799, 499), Inclusive(0, 0, 799, 459)};
    const MonitorArea large{Inclusive(0, 0, 1919, 1079), Inclusive(0, 0, 1919, 1039)};
    MonitorArea current = small;
    OverrideMonitorAreas([&current](const Rect<int>&) { return current; });
    struct Undo {
        ~Undo() { OverrideMonitorAreas(nullptr); }
    } undo;
    const auto placedSize = [](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return Vector2<int>{static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
    };
    const struct Case {
        const char* what;
        std::optional<Vector2<int>> setMeanwhile;  // by the window, while on the small screen
        Vector2<int> restored;
    } cases[] = {
        {"its layout's minimum", std::nullopt, {500, 600}},
        {"a minimum set while on the small screen", Vector2<int>{520, 640}, {520, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRoot root(100, 100, 500, 600);
        root.Show(ShowFramed);
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetMinSize({500, 600}); }));
        current = small;
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.PlaceInsideWorkArea(Inclusive(100, 100, 599, 699)); }));
        EXPECT_EQ(root.minSize, (Vector2<int>{500, 460}));
        EXPECT_EQ(placedSize(root.hwnd), (Vector2<int>{500, 460}));
        if (c.setMeanwhile) {
            ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetMinSize(*c.setMeanwhile); }));
        }

        current = large;
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.PlaceInsideWorkArea(Inclusive(100, 100, 599, 559)); }));
        EXPECT_EQ(root.minSize, c.restored);
        EXPECT_EQ(placedSize(root.hwnd), c.restored);
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.SetRect({100, 100}, {300, 300}, false); }));
        EXPECT_EQ(placedSize(root.hwnd), c.restored) << "made smaller than its minimum";
    }
}

// Moved to a 2560 x 1440 monitor at 150 %: the window's contents take that monitor's factor on its
// GUI thread (layout pixels, font sizes, the caption strip); another window and other threads keep
// the screen's factor of 1.
TEST(RootWindow, ADpiChangeScalesTheWindowsContentsAndNothingElse) {
    const Rect<int> monitor = Inclusive(0, 0, 2559, 1439);
    OverrideMonitorAreas([monitor](const Rect<int>&) { return MonitorArea{monitor, monitor}; });
    struct Undo {
        ~Undo() { OverrideMonitorAreas(nullptr); }
    } undo;
    TestRoot root(100, 100, 400, 300);
    TestRoot other(600, 100, 100, 100);
    root.frameFlags |= FrameCustom;
    root.behaviourFlags |= WindowHasCaption;
    root.borderWidths = Rect<int>(0, 40, 0, 0);
    auto box = std::make_unique<UIWindows>();
    box->layout.x = Pixels(10);
    box->layout.y = Pixels(0);
    box->layout.width = Pixels(100);
    box->layout.height = Pixels(50);
    box->Show(ShowDefaultMode);
    UIWindows* child = root.AddChild(std::move(box));
    root.Show(ShowDefaultMode);
    other.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    ASSERT_NE(other.hwnd, nullptr);

    struct Seen {
        Vector2<double> factor;
        Vector2<int> childSize;
        int caption = 0;
        float emSize = 0;
    };
    auto look = [&](TestRoot& at) {
        Seen seen;
        EXPECT_TRUE(GuiCall::On(&at, [&] {
            seen.factor = RenderContext::GetDpiScale();
            seen.childSize = child->size;
            seen.caption = root.borderWidths.top;
            Font font(15.0, L"Helvetica");
            if (IDWriteTextFormat* format = font.GetTextFormat())
                seen.emSize = format->GetFontSize();
        }));
        return seen;
    };
    const Seen before = look(root);
    EXPECT_TRUE(before.factor.x == 1.0 && before.factor.y == 1.0);
    EXPECT_EQ(before.childSize, Vector2<int>(100, 50));

    const RECT suggested{100, 100, 700, 550};
    SendMessageW(root.hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    const Seen after = look(root);
    EXPECT_TRUE(after.factor.x == 1.5 && after.factor.y == 1.5);
    EXPECT_EQ(after.childSize, Vector2<int>(150, 75));
    EXPECT_EQ(after.caption, 60);
    EXPECT_FLOAT_EQ(after.emSize, Font::EmSize(15.0, 1.5));

    const Seen elsewhere = look(other);
    EXPECT_TRUE(elsewhere.factor.x == 1.0 && elsewhere.factor.y == 1.0);
    EXPECT_FLOAT_EQ(elsewhere.emSize, Font::EmSize(15.0, 1.0));
    EXPECT_EQ(RenderContext::GetDpiScale().y, 1.0);
}

TEST(RootWindow, FramedClientSizeMatchesTheWindowsClientArea) {
    TestRoot root(200, 150, 300, 200);
    root.Show(ShowFramed);
    ASSERT_NE(root.hwnd, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(root.hwnd, &client));
    EXPECT_EQ(root.GetClientSize(), Vector2<int>(int(client.right), int(client.bottom)));
}

TEST(RootWindow, EveryRootHasItsOwnGuiThread) {
    TestRoot first(10, 10, 50, 50);
    TestRoot second(70, 10, 50, 50);
    first.Show(ShowDefaultMode);
    second.Show(ShowDefaultMode);
    ASSERT_TRUE(first.hwnd && second.hwnd);
    EXPECT_NE(first.GuiThreadId(), second.GuiThreadId());
    EXPECT_NE(first.GuiThreadId(), GetCurrentThreadId());
    DWORD ranOn = 0;
    ASSERT_TRUE(GuiCall::On(&second, [&] { ranOn = GetCurrentThreadId(); }));
    EXPECT_EQ(ranOn, second.GuiThreadId());
}

TEST(RootWindow, HidingAndShowingAgainFollowTheWindow) {
    CountingRoot root(400, 100, 80, 60);
    root.Show(ShowDefaultMode);
    ASSERT_TRUE(IsWindowVisible(root.hwnd));
    root.Hide();
    EXPECT_FALSE(IsWindowVisible(root.hwnd));
    EXPECT_FALSE(root.IsShown());
    root.Show(ShowDefaultMode);
    EXPECT_TRUE(IsWindowVisible(root.hwnd));
    EXPECT_TRUE(root.IsShown());
}

// The object of the marshalled calls below: records the thread and order of its calls.
class CallTarget {
public:
    void Note(int value) {
        ScopedLock lock(guard);
        order.push_back(value);
        threads.push_back(GetCurrentThreadId());
    }
    int Twice(int value) { return 2 * value; }
    // Holds the GUI thread until released, so calls pile up behind it.
    void Block(HANDLE release) { WaitForSingleObject(release, test_events::kWait); }
    // A shared_ptr argument: its use count shows whether a queued copy of the call still exists.
    void Keep(std::shared_ptr<int> token) { ++*token; }

    CriticalSection guard;
    std::vector<int> order;
    std::vector<DWORD> threads;
};

template <typename R, typename... Args>
CallbackOM<CallTarget, R, Args...>* MarshalledCall(UIWindowsRoot* root, CallTarget* target,
                                                   R (CallTarget::*method)(Args...), R* result, Args... args) {
    return new CallbackOM<CallTarget, R, Args...>(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root),
                                                  target, method, result, args...);
}

template <typename... Args>
CallbackOM<CallTarget, void, Args...>* MarshalledCall(UIWindowsRoot* root, CallTarget* target,
                                                      void (CallTarget::*method)(Args...), Args... args) {
    return new CallbackOM<CallTarget, void, Args...>(std::make_unique<CallbackMarshalledDeliver<UIWindowsRoot>>(root),
                                                     target, method, args...);
}

TEST(MarshalledCalls, RunOnTheGuiThreadInTheOrderTheyWereMade) {
    TestRoot root(10, 300, 40, 40);
    CallTarget target;
    // The first delivery starts the thread and the window.
    for (int i = 0; i < 5; ++i) {
        std::unique_ptr<Callback> call(MarshalledCall(&root, &target, &CallTarget::Note, i));
        EXPECT_TRUE(call->Invoke(true));
    }
    int doubled = 0;
    std::unique_ptr<Callback> sync(MarshalledCall(&root, &target, &CallTarget::Twice, &doubled, 21));
    EXPECT_TRUE(sync->Invoke(false));
    EXPECT_EQ(doubled, 42);  // in place when Invoke returns
    ASSERT_NE(root.hwnd, nullptr);
    ScopedLock lock(target.guard);
    EXPECT_EQ(target.order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (DWORD thread : target.threads)
        EXPECT_EQ(thread, root.GuiThreadId());
}

TEST(MarshalledCalls, ShowAndHideLaterDoNotWaitForABusyGuiThreadAndKeepTheirOrder) {
    CountingRoot root(160, 300, 40, 40);
    root.Show(ShowDefaultMode);
    CallTarget target;
    UniqueEvent release = test_events::NewEvent();
    root.PostCall(MarshalledCall(&root, &target, &CallTarget::Block, release.Get()));
    root.HideLater();
    root.ShowLater(ShowDefaultMode);
    root.HideLater();
    EXPECT_TRUE(IsWindowVisible(root.hwnd));  // nothing ran yet: the GUI thread is still held
    SetEvent(release.Get());
    int doubled = 0;
    root.SendCall(MarshalledCall(&root, &target, &CallTarget::Twice, &doubled, 1));  // after the others
    EXPECT_FALSE(IsWindowVisible(root.hwnd));
    EXPECT_EQ(root.shows, 2);
    EXPECT_EQ(root.hides, 2);
}

// An element that counts its timer's firings.
class TimedElement : public UIWindows {
public:
    int OnTimer(int) override {
        ++fired;
        return 0;
    }
    std::atomic<int> fired{0};
};

// Keeps its root's GUI thread busy: every call takes a few milliseconds and posts the next before
// it returns, so the queue is never empty, as under a stream of gaze ticks on a loaded machine.
class Flood {
public:
    explicit Flood(UIWindowsRoot* root) : root(root) {}
    void Step() {
        Sleep(3);
        ++steps;
        if (!stopped)
            root->PostCall(MakeMarshalledCallback(root, this, &Flood::Step).release());
    }
    UIWindowsRoot* root;
    std::atomic<bool> stopped{false};
    std::atomic<int> steps{0};
};

TEST(MarshalledCalls, TimersStillFireWhilePostedCallsNeverLetTheQueueEmpty) {
    TestRoot root(210, 300, 40, 40);
    auto* element = root.AddChild(std::make_unique<TimedElement>());
    root.Show(ShowDefaultMode);
    Flood flood(&root);
    int timer = 0;
    ASSERT_TRUE(GuiCall::On(&root, [&] {
        flood.Step();
        timer = root.StartTimer(element, 10);
    }));
    ASSERT_NE(timer, 0);
    // The flood runs until the end: every firing counted came while the queue never emptied.
    const bool fired = WaitUntil([&] { return element->fired >= 10; });  // a starved timer fires not at all
    const int steps = flood.steps;
    flood.stopped = true;
    GuiCall::On(&root, [&] { root.StopTimer(element, timer); });
    EXPECT_TRUE(fired) << element->fired << " firings";
    EXPECT_GE(steps, 10) << "the flood hardly ran";
}

TEST(MarshalledCalls, ACallSentFromAnotherThreadIsAnsweredWhilePostedCallsKeepComing) {
    TestRoot root(260, 300, 40, 40);
    root.Show(ShowDefaultMode);
    Flood flood(&root);
    ASSERT_TRUE(GuiCall::On(&root, [&] { flood.Step(); }));
    ASSERT_TRUE(WaitUntil([&] { return flood.steps >= 10; }));  // the flood is under way
    CallTarget target;
    auto answer = std::async(std::launch::async, [&] {
        int doubled = 0;
        root.SendCall(MarshalledCall(&root, &target, &CallTarget::Twice, &doubled, 4));
        return doubled;
    });
    // A drain that also took the calls queued while it ran never returned to the message loop, and
    // the sender waited in SendMessage for as long as the flood lasted.
    const bool answered = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    flood.stopped = true;
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer.get(), 8);
}

TEST(MarshalledCalls, OnTheGuiThreadACallRunsAtOnce) {
    TestRoot root(60, 300, 40, 40);
    CallTarget target;
    bool ranInside = false;
    ASSERT_TRUE(GuiCall::On(&root, [&] {
        std::unique_ptr<Callback> call(MarshalledCall(&root, &target, &CallTarget::Note, 7));
        call->Invoke(true);
        ranInside = target.order.size() == 1;
    }));
    EXPECT_TRUE(ranInside);
}

TEST(MarshalledCalls, ACallObjectAlreadyQueuedIsNotQueuedAgain) {
    TestRoot root(110, 300, 40, 40);
    root.Start();
    CallTarget target;
    UniqueEvent release = test_events::NewEvent();
    root.PostCall(MarshalledCall(&root, &target, &CallTarget::Block, release.Get()));
    auto* note = MarshalledCall(&root, &target, &CallTarget::Note, 1);
    EXPECT_TRUE(root.PostCall(note));
    EXPECT_TRUE(root.PostCall(note));  // the same object: taken as queued, not queued twice
    SetEvent(release.Get());
    int doubled = 0;
    root.SendCall(MarshalledCall(&root, &target, &CallTarget::Twice, &doubled, 1));  // after the others
    EXPECT_EQ(doubled, 2);
    ScopedLock lock(target.guard);
    EXPECT_EQ(target.order, std::vector<int>{1});
}

TEST(MarshalledCalls, ARootWithoutAWindowDropsCallsUnexecuted) {
    TestRoot root(160, 300, 40, 40);
    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    // The window goes on its own thread (WM_CLOSE destroys it); the root is not closed.
    PostMessageW(root.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return root.hwnd == nullptr; }));
    EXPECT_FALSE(root.IsShown());

    CallTarget target;
    auto token = std::make_shared<int>(0);
    int doubled = -1;
    std::unique_ptr<Callback> sync(MarshalledCall(&root, &target, &CallTarget::Twice, &doubled, 5));
    EXPECT_FALSE(sync->Invoke(false));
    EXPECT_EQ(doubled, -1);  // the caller's value stays
    std::unique_ptr<Callback> async(MarshalledCall(&root, &target, &CallTarget::Keep, token));
    EXPECT_FALSE(async->Invoke(true));
    EXPECT_FALSE(root.SendCall(MarshalledCall(&root, &target, &CallTarget::Keep, token)));
    EXPECT_FALSE(root.PostCall(MarshalledCall(&root, &target, &CallTarget::Keep, token)));
    async.reset();
    EXPECT_EQ(*token, 0);             // nothing ran
    EXPECT_EQ(token.use_count(), 1);  // and no copy of a call is left anywhere

    // An element operation on the root returns without effect.
    auto ownedChild = std::make_unique<UIWindows>();
    ownedChild->size = {10, 10};
    UIWindows* child = root.AddChild(std::move(ownedChild));
    EXPECT_EQ(child->Show(0), 0);

    // The window's own thread ended by itself: Close joins it, and the next Show makes a new one.
    DWORD oldThread = root.GuiThreadId();
    root.Close();
    EXPECT_FALSE(root.thread.HasThread());
    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    EXPECT_NE(root.GuiThreadId(), oldThread);
    EXPECT_TRUE(root.IsShown());
}

TEST(MarshalledCalls, ARootClosedFromAnotherThreadCanBeShownAgain) {
    TestRoot root(210, 300, 40, 40);
    root.Show(ShowDefaultMode);
    HWND first = root.hwnd;
    ASSERT_NE(first, nullptr);
    std::thread([&] { root.Close(); }).join();
    EXPECT_EQ(root.hwnd, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(root.thread.HasThread());
    root.Show(ShowDefaultMode);
    EXPECT_NE(root.hwnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(root.hwnd));
}

// A closed root is not brought back by a notice (a settings change delivered to it) or a fade:
// only its own Show opens it again.
TEST(MarshalledCalls, AClosedRootStaysClosedUntilItIsShown) {
    TestRoot root(210, 300, 40, 40);
    root.Show(ShowDefaultMode);
    std::thread([&] { root.Close(); }).join();
    EXPECT_FALSE(GuiCall::On(&root, [] {}));
    root.FadeTo(255);
    EXPECT_EQ(root.hwnd, nullptr);
    EXPECT_FALSE(root.thread.HasThread());

    root.Show(ShowDefaultMode);
    ASSERT_NE(root.hwnd, nullptr);
    EXPECT_TRUE(GuiCall::On(&root, [] {}));
}

// A root whose window could not be made (its creation refused) is made at its next use, whichever
// call that is.
TEST(MarshalledCalls, AWindowThatFailedToBeMadeIsMadeAtTheNextCall) {
    class RefusingRoot : public TestRoot {
    public:
        using TestRoot::TestRoot;
        bool OnCreateMessage(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
            if (refusals.fetch_sub(1) > 0) {
                *result = -1;
                return true;
            }
            return TestRoot::OnCreateMessage(wParam, lParam, result);
        }
        std::atomic<int> refusals{1};
    };
    RefusingRoot root(210, 300, 40, 40);
    root.Start();
    EXPECT_EQ(root.hwnd, nullptr);
    EXPECT_TRUE(GuiCall::On(&root, [] {}));
    EXPECT_NE(root.hwnd, nullptr);
}

// Runs body on a thread of its own; a body still running after the wait means a deadlock, after
// which the test program cannot go on.
void FinishesWithoutDeadlock(const std::function<void()>& body) {
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::milliseconds(test_events::kWait)) != std::future_status::ready) {
        ADD_FAILURE() << "deadlock";
        fflush(stdout);
        _exit(3);
    }
    done.get();
}

TEST(Closing, FromAnotherRootsThreadWhileTheRootIsCallingThatThread) {
    FinishesWithoutDeadlock([] {
        TestRoot closing(10, 400, 40, 40);
        TestRoot closer(60, 400, 40, 40);
        closing.Show(ShowDefaultMode);
        closer.Show(ShowDefaultMode);
        std::atomic<bool> stop{false};
        std::atomic<int> calls{0};
        // The closing root keeps making synchronous calls into the closer's thread...
        auto busy = std::make_unique<GuiCall>([&] {
            while (!stop)
                GuiCall::On(&closer, [&] { ++calls; });
        });
        std::unique_ptr<Callback> start = MakeMarshalledCallback<UIWindowsRoot>(&closing, busy.get(), &GuiCall::Run);
        start->Invoke(true);
        if (!WaitUntil([&] { return calls > 10; }))
            ADD_FAILURE() << "the closing root never called";
        // ...while the closer's thread closes it: the closing root's thread must stop calling
        // before it can close, so it is told to from inside the close.
        GuiCall::On(&closer, [&] {
            stop = true;
            closing.Close();
        });
        EXPECT_EQ(closing.hwnd, nullptr);
        EXPECT_FALSE(closing.thread.HasThread());
    });
}

TEST(Closing, DeletingABusyRootFromAnotherThread) {
    FinishesWithoutDeadlock([] {
        auto* root = new TestRoot(110, 400, 40, 40);
        auto log = std::make_shared<ProbeElement::Log>();
        root->AddChild(ProbeAt(0, 0, 20, 20, log));
        root->Show(ShowDefaultMode);
        root->Child(0)->Show(0);
        root->Child(0)->FadeTo(0);  // a fade running on the GUI thread
        std::thread([root] { delete root; }).join();
        EXPECT_TRUE(log->destroyed);
    });
}

TEST(Closing, CloseAllClosesAndDeletesEveryRoot) {
    // Of the roots of earlier tests, only the dwell overlay, kept for the whole program, may be alive.
    const size_t earlier = RootWindowRegistry::Instance().Snapshot().size();
    ASSERT_EQ(earlier, UIWindowsDwellOverlay::Existing() ? 1u : 0u) << "a root of an earlier test is still alive";
    auto log = std::make_shared<ProbeElement::Log>();
    std::vector<HWND> windows;
    for (int i = 0; i < 3; ++i) {
        auto* root = new TestRoot(10 + 50 * i, 460, 40, 40);
        root->AddChild(ProbeAt(0, 0, 10, 10, log));
        if (i != 1) {
            root->Show(ShowDefaultMode);
            windows.push_back(root->hwnd);
        }
    }
    EXPECT_EQ(RootWindowRegistry::Instance().Snapshot().size(), earlier + 3);
    FinishesWithoutDeadlock([] { UIWindowsRoot::CloseAll(); });
    EXPECT_TRUE(RootWindowRegistry::Instance().Snapshot().empty());
    for (HWND window : windows)
        EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(log.use_count(), 1);  // every probe was deleted with its root
}

}  // namespace
