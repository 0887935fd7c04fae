// The dwell overlay as a real layered, click-through window under Wine: its window, the one-owner
// rule of its API called from another thread, the icon's place in tracked-screen coordinates on a
// monitor that does not start at (0, 0), and what the screen shows over a dwell.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "ScreenGrab.h"
#include "TreeSupport.h"
#include "core/ScreenInfo.h"
#include "core/UniqueHandle.h"
#include "support/Events.h"
#include "ui/UIWindowsDwellOverlay.h"

using namespace treetest;
using screentest::WaitForScreen;

namespace {

// The tracked monitor, as the overlay measures it, is this rectangle of the test screen.
constexpr int kDwellOverlayLeft = 1200;
constexpr int kDwellOverlayTop = 100;
constexpr int kDwellOverlayWidth = 400;
constexpr int kDwellOverlayHeight = 300;
constexpr int kDiameter = 40;

bool IsIconRed(const Color32i& c) {
    // Opacity 160 over black (no compositor): about 160 red; over anything else still red-dominated.
    return c.r >= 140 && c.g < 60 && c.b < 60;
}

// Places an overlay on the test's tracked monitor and reaches into it on its GUI thread.
class OverlayDriver {
public:
    explicit OverlayDriver(UIWindowsDwellOverlay& overlay) : overlay(overlay) {
        overlay.screen.bounds =
            Rect<int>(kDwellOverlayLeft, kDwellOverlayTop, kDwellOverlayLeft + kDwellOverlayWidth - 1,
                      kDwellOverlayTop + kDwellOverlayHeight - 1);
    }
    // The settings the gaze overlay gives the icon, on the icon's thread.
    void ConfigureIcon(uint32_t delay, uint32_t duration) {
        overlay.Start();
        OnGui([&] {
            overlay.icon->SetStyle(DwellStyleCircle);
            overlay.icon->step = 0;
            overlay.icon->delay = delay;
            overlay.icon->duration = duration;
            overlay.icon->SetDiameter(kDiameter);
        });
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&overlay, body)); }
    // Waits until the calls posted before it have run.
    void Settle() {
        OnGui([] {});
    }
    Vector2<int> IconCentre() {
        Vector2<int> centre;
        OnGui([&] {
            const UIWindowsDwellIcon* icon = overlay.icon;
            centre = {icon->position.x + icon->size.x / 2, icon->position.y + icon->size.y / 2};
        });
        return centre;
    }
    // For a still picture: no animation tick repaints it.
    std::function<void()> Repaint() {
        return [this] { GuiCall::On(&overlay, [this] { overlay.Invalidate(); }); };
    }
    bool IconShown() {
        bool shown = false;
        OnGui([&] { shown = overlay.icon->IsShown(); });
        return shown;
    }

    UIWindowsDwellOverlay& overlay;
};

// Hiding a layered window costs two seconds under Wine without a window manager (every close
// hides): tests share a window where they can.
struct OwnOverlay {
    UIWindowsDwellOverlay ownOverlay;
};

// OwnOverlay comes first, so the overlay exists before the driver sets it up.
class DwellOverlayTest : protected OwnOverlay, public testing::Test, public OverlayDriver {
protected:
    DwellOverlayTest() : OverlayDriver(ownOverlay) {}
};

TEST_F(DwellOverlayTest, IsATransparentClickThroughTopmostWindowOverItsMonitor) {
    overlay.Show(ShowDefaultMode);
    HWND window = overlay.hwnd;
    ASSERT_NE(window, nullptr);

    wchar_t text[64] = {};
    GetClassNameW(window, text, 64);
    EXPECT_STREQ(text, L"UIWindowsDwellOverlay");
    GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"Tessivo Dwell overlay window");
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    for (LONG bit : {LONG(WS_EX_LAYERED), LONG(WS_EX_TRANSPARENT), LONG(WS_EX_TOPMOST), LONG(WS_EX_TOOLWINDOW)})
        EXPECT_TRUE(exStyle & bit) << std::hex << bit;

    RECT placed{};
    ASSERT_TRUE(GetWindowRect(window, &placed));
    EXPECT_EQ(placed.left, kDwellOverlayLeft);
    EXPECT_EQ(placed.top, kDwellOverlayTop);
    EXPECT_EQ(placed.right - placed.left, kDwellOverlayWidth);
    EXPECT_EQ(placed.bottom - placed.top, kDwellOverlayHeight);
    EXPECT_NE(WindowFromPoint({kDwellOverlayLeft + 10, kDwellOverlayTop + 10}), window);  // the mouse falls through
}

TEST_F(DwellOverlayTest, CoversTheDesktopUntilItIsShownOnItsMonitor) {
    overlay.Start();
    RECT desktop{};
    RECT placed{};
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    ASSERT_TRUE(GetWindowRect(overlay.hwnd, &placed));
    EXPECT_EQ(placed.left, desktop.left);
    EXPECT_EQ(placed.top, desktop.top);
    EXPECT_EQ(placed.right, desktop.right);
    EXPECT_EQ(placed.bottom, desktop.bottom);
}

TEST_F(DwellOverlayTest, ACallFromAnotherThreadStartsTheWindowAndShowsTheOverlay) {
    ASSERT_FALSE(overlay.thread.HasThread());
    int owner = 0;
    overlay.StartDwellAt({50, 60}, &owner);
    ASSERT_TRUE(WaitUntil([&] { return overlay.hwnd != nullptr; }));
    Settle();
    EXPECT_TRUE(overlay.IsShown());
    EXPECT_TRUE(IconShown());
    EXPECT_TRUE(overlay.IsOwner(&owner));
    // Made before its first Show, the window still went into the topmost band.
    EXPECT_TRUE(GetWindowLongW(overlay.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// A suspended program keeps its overlays hidden: held hidden, the overlay takes the icon for a dwell
// call (one already on its way when a suspend began, say) without showing its window.
TEST_F(DwellOverlayTest, HeldHiddenItTakesTheIconWithoutShowingTheWindow) {
    int owner = 0;
    overlay.HoldHidden(true);
    overlay.StartDwellAt({50, 60}, &owner);
    overlay.ShowMarkerAt({70, 80}, &owner);
    ASSERT_TRUE(WaitUntil([&] { return overlay.hwnd != nullptr; }));
    Settle();
    EXPECT_FALSE(overlay.IsShown());
    EXPECT_FALSE(IsWindowVisible(overlay.hwnd));
    EXPECT_TRUE(overlay.IsOwner(&owner));

    overlay.HoldHidden(false);
    overlay.StartDwellAt({50, 60}, &owner);
    Settle();
    EXPECT_TRUE(overlay.IsShown());
    EXPECT_TRUE(IsWindowVisible(overlay.hwnd));
}

// One step of an owner scenario and what the icon looks like after it.
enum class Op { Start, Marker, Move, Hide };
constexpr int kNobody = 0;  // owner index 0 stands for null
struct OwnerStep {
    Op op;
    int who;  // 0 null, 1 A, 2 B
    Vector2<int> point;
    bool shown;
    int holder;
    Vector2<int> centre;
};
struct OwnerCase {
    const char* name;
    std::vector<OwnerStep> steps;
};

std::string OwnerCaseName(const testing::TestParamInfo<OwnerCase>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class DwellOwners : public testing::TestWithParam<OwnerCase>, public OverlayDriver {
protected:
    DwellOwners() : OverlayDriver(*shared) {}
    static void SetUpTestSuite() { shared = new UIWindowsDwellOverlay(); }
    static void TearDownTestSuite() { delete shared; }

    static inline UIWindowsDwellOverlay* shared = nullptr;

    // Makes the step's call as party s.who.
    void Call(const OwnerStep& s) {
        void* who = owners[s.who];
        switch (s.op) {
        case Op::Start: overlay.StartDwellAt(s.point, who); break;
        case Op::Marker: overlay.ShowMarkerAt(s.point, who); break;
        case Op::Move: overlay.MoveTo(s.point, who); break;
        case Op::Hide: overlay.Hide(who); break;
        }
    }
    // The icon looks as the step says once the calls before it have run.
    void ExpectState(const OwnerStep& s) {
        EXPECT_EQ(IconShown(), s.shown);
        EXPECT_EQ(IconCentre(), s.centre);
        EXPECT_EQ(overlay.IsOwner(nullptr), s.holder != kNobody);
        EXPECT_EQ(overlay.IsOwner(&a), s.holder == 1);
        EXPECT_EQ(overlay.IsOwner(&b), s.holder == 2);
    }

    int a = 0;
    int b = 0;
    void* owners[3] = {nullptr, &a, &b};
};

TEST_P(DwellOwners, OnlyTheHolderOrANullOwnerChangesTheIcon) {
    ConfigureIcon(0, 0);
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        Call(GetParam().steps[i]);
        Settle();
        SCOPED_TRACE(testing::Message() << GetParam().name << ", step " << i);
        ExpectState(GetParam().steps[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DwellOwners,
                         testing::Values(OwnerCase{"a second owner takes the icon",
                                                   {{Op::Start, 1, {100, 100}, true, 1, {100, 100}},
                                                    {Op::Start, 2, {200, 150}, true, 2, {200, 150}},
                                                    {Op::Move, 1, {300, 250}, true, 2, {200, 150}},
                                                    {Op::Hide, 1, {}, true, 2, {200, 150}},
                                                    {Op::Move, 2, {250, 160}, true, 2, {250, 160}},
                                                    {Op::Hide, 2, {}, false, kNobody, {250, 160}}}},
                                         OwnerCase{"null hides whoever holds it",
                                                   {{Op::Start, 1, {80, 90}, true, 1, {80, 90}},
                                                    {Op::Hide, 0, {}, false, kNobody, {80, 90}}}},
                                         OwnerCase{"null moves whoever's icon",
                                                   {{Op::Marker, 2, {80, 90}, true, 2, {80, 90}},
                                                    {Op::Move, 0, {120, 40}, true, 2, {120, 40}}}},
                                         OwnerCase{"anyone may act while no owner is recorded",
                                                   {{Op::Marker, 0, {120, 80}, true, kNobody, {120, 80}},
                                                    {Op::Move, 1, {130, 90}, true, kNobody, {130, 90}},
                                                    {Op::Hide, 2, {}, false, kNobody, {130, 90}}}},
                                         OwnerCase{"a hidden icon does not move",
                                                   {{Op::Start, 1, {50, 50}, true, 1, {50, 50}},
                                                    {Op::Hide, 1, {}, false, kNobody, {50, 50}},
                                                    {Op::Move, 1, {90, 90}, false, kNobody, {50, 50}},
                                                    {Op::Move, 0, {90, 90}, false, kNobody, {50, 50}}}}),
                         OwnerCaseName);

class DwellOwnersQueued : public DwellOwners {};

// The calls are all made before the first of them runs: the owner rule must be judged where they
// run, in their order, not from what the icon showed when they were made.
TEST_P(DwellOwnersQueued, TheOwnerRuleIsJudgedInTheOrderOfTheCalls) {
    ConfigureIcon(0, 0);
    overlay.Hide(nullptr);
    Settle();
    ASSERT_FALSE(IconShown());
    {
        BusyGuiThread busy(overlay);
        for (const OwnerStep& step : GetParam().steps)
            Call(step);
    }
    Settle();
    SCOPED_TRACE(GetParam().name);
    ExpectState(GetParam().steps.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DwellOwnersQueued,
    testing::Values(
        OwnerCase{"a hide right behind the start",
                  {{Op::Start, 1, {100, 100}, true, 1, {100, 100}}, {Op::Hide, 1, {}, false, kNobody, {100, 100}}}},
        OwnerCase{"a move right behind the marker",
                  {{Op::Marker, 1, {100, 100}, true, 1, {100, 100}}, {Op::Move, 1, {150, 120}, true, 1, {150, 120}}}},
        OwnerCase{"the first owner's hide after a second start",
                  {{Op::Start, 1, {100, 100}, true, 1, {100, 100}},
                   {Op::Start, 2, {200, 150}, true, 2, {200, 150}},
                   {Op::Hide, 1, {}, true, 2, {200, 150}},
                   {Op::Move, 1, {10, 10}, true, 2, {200, 150}}}},
        OwnerCase{"null hides a queued marker",
                  {{Op::Marker, 2, {80, 90}, true, 2, {80, 90}}, {Op::Hide, 0, {}, false, kNobody, {80, 90}}}}),
    OwnerCaseName);

// Invisible and click-through, the overlay shows at start-up (its first dwell starts it) and at
// every resume: each time the keyboard stays with the window the user works in.
TEST_F(DwellOverlayTest, ShowingItNeverTakesTheForegroundFromTheUsersWindow) {
    TestRoot usersWindow(100, 100, 300, 200);
    usersWindow.behaviourFlags = WindowActivateOnShow;
    usersWindow.Show(ShowFramed);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == usersWindow.hwnd; }));

    int owner = 0;
    overlay.StartDwellAt({50, 60}, &owner);
    ASSERT_TRUE(WaitUntil([&] { return overlay.hwnd != nullptr; }));
    Settle();
    ASSERT_TRUE(overlay.IsShown());
    EXPECT_EQ(GetForegroundWindow(), usersWindow.hwnd.load()) << "at the first showing";

    overlay.UIWindowsRoot::Hide();
    overlay.Show(ShowDefaultMode);
    Settle();
    EXPECT_EQ(GetForegroundWindow(), usersWindow.hwnd.load()) << "at a later showing";
    EXPECT_TRUE(GetWindowLongW(overlay.hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
}

// The monitors changed (here: from the test's rectangle to the real monitor): the shown overlay
// covers its monitor as it is now, so the icon is neither clipped nor offset.
TEST_F(DwellOverlayTest, ADisplayChangeRefitsTheShownOverlayToItsMonitor) {
    overlay.Show(ShowDefaultMode);
    ASSERT_NE(overlay.hwnd, nullptr);
    const Rect<int> monitor = ScreenInfo(0).bounds;
    SendMessageW(overlay.hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(monitor.right + 1, monitor.bottom + 1));
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(overlay.hwnd, &placed));
    EXPECT_EQ(Rect<int>(placed.left, placed.top, placed.right - 1, placed.bottom - 1), monitor);
}

TEST_F(DwellOverlayTest, TheIconSitsAtTrackedScreenPointsOfAnOffsetMonitor) {
    ConfigureIcon(0, 0);  // no delay, no duration: the full circle stays
    const Color32i below = ScreenPixel(kDwellOverlayLeft + 60, kDwellOverlayTop + 50);
    ASSERT_FALSE(IsIconRed(below));
    int owner = 0;
    overlay.StartDwellAt({60, 50}, &owner);
    ASSERT_TRUE(WaitUntil([&] { return IsIconRed(ScreenPixel(kDwellOverlayLeft + 60, kDwellOverlayTop + 50)); }))
        << "the icon is not at the monitor's left and top plus the point";
    EXPECT_FALSE(IsIconRed(ScreenPixel(60, 50)));
    EXPECT_FALSE(IsIconRed(ScreenPixel(kDwellOverlayLeft + 60 + kDiameter, kDwellOverlayTop + 50)));
    // Translucent: opacity 160 of 255 over black shows as 160 of red.
    EXPECT_NEAR(ScreenPixel(kDwellOverlayLeft + 60, kDwellOverlayTop + 50).r, 160, 12);

    overlay.MoveTo({300, 200}, &owner);
    EXPECT_TRUE(WaitUntil([&] { return IsIconRed(ScreenPixel(kDwellOverlayLeft + 300, kDwellOverlayTop + 200)); }));
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(kDwellOverlayLeft + 60, kDwellOverlayTop + 50) == below; }));
}

TEST_F(DwellOverlayTest, TheCircleOnScreenShrinksWithTheProgress) {
    ConfigureIcon(0, 0);
    const int edge = kDiameter / 2 - 5;  // inside the full circle, outside half of it
    int owner = 0;
    overlay.ShowMarkerAt({200, 150}, &owner);
    ASSERT_TRUE(WaitForScreen(
        [&] { return IsIconRed(ScreenPixel(kDwellOverlayLeft + 200 + edge, kDwellOverlayTop + 150)); }, Repaint()));
    OnGui([&] {
        overlay.icon->progress = overlay.icon->maximum / 2;
        overlay.icon->Invalidate();
    });
    EXPECT_TRUE(WaitForScreen(
        [&] { return !IsIconRed(ScreenPixel(kDwellOverlayLeft + 200 + edge, kDwellOverlayTop + 150)); }, Repaint()));
    EXPECT_TRUE(IsIconRed(ScreenPixel(kDwellOverlayLeft + 200, kDwellOverlayTop + 150)));
}

TEST_F(DwellOverlayTest, ADwellShowsNothingDuringTheDelayAndIsGoneAfterTheDuration) {
    using Clock = std::chrono::steady_clock;
    ConfigureIcon(150, 300);
    const Vector2<int> at{kDwellOverlayLeft + 100, kDwellOverlayTop + 100};
    const Color32i below = ScreenPixel(at.x, at.y);
    int owner = 0;
    const auto started = Clock::now();
    overlay.StartDwellAt({100, 100}, &owner);
    ASSERT_TRUE(WaitUntil([&] { return IsIconRed(ScreenPixel(at.x, at.y)); }));
    const auto appeared = Clock::now() - started;
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(at.x, at.y) == below; }));
    const auto vanished = Clock::now() - started;

    EXPECT_GE(appeared, std::chrono::milliseconds(140));
    // The circle shrinks to nothing over the duration; its centre goes with the last ticks.
    EXPECT_GE(vanished, std::chrono::milliseconds(400));
    EXPECT_LT(vanished, std::chrono::milliseconds(2000));
    // The last tick, at the end of the duration, stops the icon at the maximum.
    bool armed = true;
    EXPECT_TRUE(WaitUntil([&] {
        OnGui([&] { armed = overlay.icon->IsArmed(); });
        return !armed;
    }));
    OnGui([&] { EXPECT_EQ(overlay.icon->progress, overlay.icon->maximum); });
    EXPECT_TRUE(overlay.IsOwner(&owner));  // the owner decides when it is done
}

TEST_F(DwellOverlayTest, ClosingWhileADwellRunsEndsCleanly) {
    ConfigureIcon(0, 2000);
    int owner = 0;
    overlay.StartDwellAt({100, 100}, &owner);
    Settle();
    Sleep(60);
    overlay.Close();
    EXPECT_EQ(overlay.hwnd, nullptr);
    // A call after the close does not bring the window back; once shown again, the icon runs again.
    overlay.StartDwellAt({120, 100}, &owner);
    EXPECT_EQ(overlay.hwnd, nullptr);
    overlay.Show(ShowDefaultMode);
    ASSERT_NE(overlay.hwnd, nullptr);
    overlay.StartDwellAt({120, 100}, &owner);
    Settle();
    OnGui([&] { EXPECT_TRUE(overlay.icon->IsRunning()); });
}

TEST(DwellOverlaySingleton, IsMadeOnceAndForgottenWhenDeleted) {
    UIWindowsDwellOverlay* first = UIWindowsDwellOverlay::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UIWindowsDwellOverlay::Instance(), first);
    EXPECT_EQ(UIWindowsDwellOverlay::Existing(), first);
    int owner = 0;
    first->screen.bounds = Rect<int>(kDwellOverlayLeft, kDwellOverlayTop, kDwellOverlayLeft + kDwellOverlayWidth - 1,
                                     kDwellOverlayTop + kDwellOverlayHeight - 1);
    first->StartDwellAt({10, 10}, &owner);  // running when it goes
    GuiCall::On(first, [] {});
    delete first;
    EXPECT_EQ(UIWindowsDwellOverlay::Existing(), nullptr);
    UIWindowsDwellOverlay* second = UIWindowsDwellOverlay::Instance();
    EXPECT_NE(second, nullptr);
    delete second;
}

}  // namespace
