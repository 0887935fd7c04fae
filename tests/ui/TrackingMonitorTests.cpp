// The tracking monitor in a real window, fed by the tracker manager as a tracker would feed it:
// status records and samples go in, the manager's pass ticks the window, the monitor lays itself
// out on its own timer, and the checks read the screen. Where the eyes are drawn for each head
// position, the arrows, the frame in the status colour, the eyes turning grey and the hint when
// they are lost, and the empty square while there is no tracking.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ControlSupport.h"
#include "MonitorSupport.h"
#include "ScreenGrab.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "core/ResourceStrings.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/UIWindowsShapes.h"
#include "ui/UIWindowsStatic.h"
#include "ui/UIWindowsTrackingMonitor.h"

using screentest::Near;
using screentest::ScreenGrab;
using screentest::WaitForScreen;
using treetest::GuiCall;
using namespace monitortest;

namespace {

constexpr int kTrackingMonitorLeft = 700;
constexpr int kTrackingMonitorTop = 150;
constexpr int kSize = 300;
constexpr Color32i kTrackingMonitorBackground{29, 29, 29, 255};
constexpr Color32i kWhite{255, 255, 255, 255};
constexpr Color32i kTrackingMonitorGrey{128, 128, 128, 255};

class TrackingMonitor : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        ResourceStrings::Instance()->SetLanguage(1);
        tracker->ClearBuffers();
        tracker->SetApi(std::make_unique<PlainApi>());
        tracker->SetState(EyeTracker::Tracking);
        // After the manager is set up: the window subscribes to its ticks when it is made.
        root.backgroundColor = {255, 255, 255, 255};
        monitor = root.AddChild(std::make_unique<UIWindowsTrackingMonitor>());
        monitor->position = {0, 0};
        monitor->size = {kSize, kSize};
        monitor->flags |= ElementVisible;
        monitor->currentOpacity = 255;
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    void TearDown() override {
        root.Close();
        tracker->SetApi(nullptr);
        tracker->SetState(EyeTracker::None);
        tracker->ClearBuffers();
    }

    // The tracker reports the eyes `passes` times; every pass ticks the window.
    void Report(const EyeReport& eyes, int passes = kColourPasses) {
        bool flushed = true;
        ReportEyes(*tracker, eyes, passes, [&] { flushed = root.FlushPosted() && flushed; });
        ASSERT_TRUE(flushed);
    }
    // One tick of the window at the test clock's time, as the manager's pass would run it.
    void Tick() {
        ASSERT_TRUE(GuiCall::On(&root, [&] { root.GazeTick(); }));
    }

    // Waits until the monitor shows what passes accepts (its layout runs on its own timer).
    bool Shows(const std::function<bool(const ScreenGrab&)>& passes) {
        return WaitForScreen(
            [&] { return passes(ScreenGrab(kTrackingMonitorLeft, kTrackingMonitorTop, kSize, kSize)); },
            [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); });
    }
    Color32i StatusColour() { return tracker->GetTrackingStatus().colour; }
    Color32i ArrowColour() { return {255, std::min<uint8_t>(StatusColour().g, 254), 0, 255}; }

    EyeTracker* tracker = EyeTracker::Instance();
    controltest::CommandRoot root{kTrackingMonitorLeft, kTrackingMonitorTop, kSize, kSize};
    UIWindowsTrackingMonitor* monitor = nullptr;
};

// A circle of diameter d centred at c: filled there, background just outside on both sides.
bool CircleAt(const ScreenGrab& grab, const Vector2<int>& c, int d, const Color32i& colour) {
    const int inside = d / 2 - 3;
    const int outside = d / 2 + 3;
    return grab.At(c.x, c.y) == colour && grab.At(c.x - inside, c.y) == colour &&
           grab.At(c.x + inside, c.y) == colour && grab.At(c.x, c.y - inside) == colour &&
           grab.At(c.x, c.y + inside) == colour && !Near(grab.At(c.x - outside, c.y), colour, 40) &&
           !Near(grab.At(c.x + outside, c.y), colour, 40);
}

struct HeadCase {
    const char* name;
    EyeReport eyes;
    Vector2<int> leftCentre;  // on the 300 x 300 monitor
    Vector2<int> rightCentre;
    int diameter;  // 300 x (1.6 - 0.3 x (z left + z right)) / 15
    std::vector<Vector2<int>> arrowPixels;
};

TEST_F(TrackingMonitor, EyesAreDrawnWhereTheTrackerSeesThemWithArrowsTowardsTheCentre) {
    // Arrows (300 / 7 wide): horizontal ones 25 high on the middle line 15 px in from the side
    // they point away from; the distance arrow 12 high above the bottom margin (294), its shaft at
    // the top when it says come closer and at the bottom when it says back off.
    const HeadCase cases[] = {
        {"centred", {{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}}, {105, 150}, {195, 150}, 32, {}},
        {"off to the left: an arrow at the left points right",
         {{-0.5, 0.0, 0.0}, {-0.1, 0.0, 0.0}, {0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}},
         {75, 150},
         {135, 150},
         32,
         {{24, 150}}},
        {"off to the right: an arrow at the right points left",
         {{0.1, 0.0, 0.0}, {0.5, 0.0, 0.0}, {-0.5, 0.0, 0.0}, {-0.5, 0.0, 0.0}},
         {165, 150},
         {225, 150},
         32,
         {{276, 150}}},
        {"too near: large circles and the arrow that says back off",
         {{-0.3, 0.0, -1.0}, {0.3, 0.0, -1.0}, {0.0, 0.0, -0.5}, {0.0, 0.0, -0.5}},
         {105, 150},
         {195, 150},
         44,
         {{150, 288}, {150, 291}}},
        {"too far: small circles and the arrow that says come closer",
         {{-0.3, 0.0, 1.0}, {0.3, 0.0, 1.0}, {0.0, 0.0, 0.5}, {0.0, 0.0, 0.5}},
         {105, 150},
         {195, 150},
         20,
         {{150, 288}, {150, 284}}},
        {"too high: an arrow at the top points down",
         {{-0.3, 0.4, 0.0}, {0.3, 0.4, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.5, 0.0}},
         {105, 90},
         {195, 90},
         32,
         {{150, 22}}},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Report(c.eyes);
        const Color32i arrow = ArrowColour();
        const bool drawn = Shows([&](const ScreenGrab& grab) {
            if (!CircleAt(grab, c.leftCentre, c.diameter, kWhite) || !CircleAt(grab, c.rightCentre, c.diameter, kWhite))
                return false;
            for (const Vector2<int>& p : c.arrowPixels)
                if (!Near(grab.At(p.x, p.y), arrow))
                    return false;
            // No arrow where none is due: of the four places, only the expected one is taken.
            int arrows = 0;
            for (Vector2<int> place :
                 {Vector2<int>{24, 150}, Vector2<int>{276, 150}, Vector2<int>{150, 22}, Vector2<int>{150, 288}})
                arrows += Near(grab.At(place.x, place.y), arrow) ? 1 : 0;
            return arrows == (c.arrowPixels.empty() ? 0 : 1);
        });
        EXPECT_TRUE(drawn);
        GuiCall::On(&root, [&] {
            EXPECT_EQ(monitor->leftCircle->size, Vector2<int>(c.diameter, c.diameter));
            EXPECT_TRUE(monitor->leftVisible && monitor->rightVisible);
        });
    }
}

TEST_F(TrackingMonitor, ArrowsPointTheWayAndSmallRatingsShowNone) {
    struct ArrowCase {
        const char* name;
        Vector3<double> rating;
        bool horizontal, vertical, distance;
        int32_t direction;  // of the one arrow shown
    };
    const ArrowCase cases[] = {
        {"0.2 in every axis: no arrow", {0.2, 0.2, 0.2}, false, false, false, 0},
        {"0.5 in x", {0.5, 0.0, 0.0}, true, false, false, UIWindowsArrow::Right},
        {"-0.5 in y", {0.0, -0.5, 0.0}, false, true, false, UIWindowsArrow::Up},
        {"-0.1 in x shows nothing", {-0.1, 0.0, 0.0}, false, false, false, 0},
        {"-0.1 in z: back off", {0.0, 0.0, -0.1}, false, false, true, UIWindowsArrow::UpWideningShaft},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The right eye's rating counts only when it asks for more than the left eye's.
        Report({{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}, c.rating, {0.0, 0.0, 0.0}}, 3);
        ASSERT_TRUE(WaitUntil([&] {
            bool placed = false;
            GuiCall::On(&root, [&] {
                placed = monitor->horizontalArrow->IsShown() == c.horizontal &&
                         monitor->verticalArrow->IsShown() == c.vertical &&
                         monitor->distanceArrow->IsShown() == c.distance;
            });
            return placed;
        }));
        GuiCall::On(&root, [&] {
            for (UIWindowsArrow* arrow : {monitor->horizontalArrow, monitor->verticalArrow, monitor->distanceArrow})
                if (arrow->IsShown()) {
                    EXPECT_EQ(arrow->direction, c.direction);
                }
        });
    }
    // The vertical arrow pointing up stands over the distance arrow's place, near the bottom.
    GuiCall::On(&root, [&] { monitor->bottomPercent = 15; });
    Report({{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}, {0.0, -0.5, 0.0}, {0.0, 0.0, 0.0}}, 3);
    ASSERT_TRUE(WaitUntil([&] {
        Vector2<int> at;
        GuiCall::On(&root, [&] { at = monitor->verticalArrow->position; });
        // a = 300 - 45 = 255, b = 255: 255 - 5 - 25 - 12 = 213.
        return at == Vector2<int>(129, 213);
    }));
}

TEST_F(TrackingMonitor, TheFrameShowsTheStatusColour) {
    struct FrameCase {
        const char* name;
        Vector3<double> rating;
        Color32i status;
    };
    const FrameCase cases[] = {
        {"good position: green", {0.0, 0.0, 0.0}, {0, 255, 0, 255}},
        {"halfway out: amber", {0.5, 0.0, 0.0}, {255, 191, 0, 255}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Report({{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}, c.rating, c.rating});
        ASSERT_EQ(StatusColour(), c.status);
        // The frame's band, at alpha 120 over the dark background, along every edge.
        const Color32i band =
            Color32i::Blend({c.status.r, c.status.g, c.status.b, 255}, kTrackingMonitorBackground, 120);
        EXPECT_TRUE(Shows([&](const ScreenGrab& grab) {
            return Near(grab.At(3, 150), band, 3) && Near(grab.At(296, 150), band, 3) &&
                   Near(grab.At(150, 3), band, 3) && Near(grab.At(150, 296), band, 3) &&
                   grab.At(10, 150) == kTrackingMonitorBackground;
        }));
    }
}

TEST_F(TrackingMonitor, WithoutTrackingItIsAnEmptySquare) {
    struct NoTrackingCase {
        const char* name;
        std::function<void(EyeTracker&)> apply;
    };
    const NoTrackingCase cases[] = {
        {"the tracker interface is deleted", [](EyeTracker& t) { t.SetApi(nullptr); }},
        {"the connection is lost", [](EyeTracker& t) { t.SetState(EyeTracker::ConnectionLost); }},
    };
    auto onlyBackground = [](const ScreenGrab& grab) {
        for (int y = 0; y < grab.Height(); ++y)
            if (grab.CountInRow(y, [](const Color32i& c) { return c == kTrackingMonitorBackground; }) != grab.Width())
                return false;
        return true;
    };
    for (const NoTrackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        tracker->SetApi(std::make_unique<PlainApi>());
        tracker->SetState(EyeTracker::Tracking);
        const EyeReport eyes{{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}, {0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}};
        Report(eyes);
        ASSERT_TRUE(Shows([&](const ScreenGrab& grab) { return CircleAt(grab, {105, 150}, 32, kWhite); }));

        c.apply(*tracker);
        Report(eyes, 3);
        EXPECT_TRUE(Shows(onlyBackground)) << "no eyes, arrows, hint or frame";
    }
}

TEST_F(TrackingMonitor, AMissingEyeTurnsGreyAfter200MsAndTheHintComesAfterASecond) {
    ScopedTestClock clock;
    const Time start = clock.Now();
    const EyeReport both{{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}};
    const EyeReport leftOnly{{-0.3, 0.0, 0.0}, kMissing};
    const EyeReport none{kMissing, kMissing};
    auto eyesShown = [&](const Color32i& left, const Color32i& right) {
        return Shows([&](const ScreenGrab& grab) {
            return CircleAt(grab, {105, 150}, 32, left) && CircleAt(grab, {195, 150}, 32, right);
        });
    };
    auto hintShown = [&] {
        bool shown = false;
        GuiCall::On(&root, [&] { shown = monitor->hint->IsShown() && !monitor->hint->IsFadingOut(); });
        return shown;
    };
    // White pixels of text in the middle of the square.
    auto hintDrawn = [](const ScreenGrab& grab) {
        int white = 0;
        for (int y = 100; y < 200; ++y)
            white += grab.CountInRow(y, [](const Color32i& c) { return c.r > 200 && c.g > 200 && c.b > 200; });
        return white > 20;
    };

    Report(both);
    ASSERT_TRUE(eyesShown(kWhite, kWhite));

    // The right eye was last seen at start.
    Report(leftOnly, 1);
    clock.Set(start + 150);
    Tick();
    EXPECT_TRUE(eyesShown(kWhite, kWhite)) << "missing for 150 ms: still white";
    clock.Set(start + 201);
    Tick();
    EXPECT_TRUE(eyesShown(kWhite, kTrackingMonitorGrey)) << "missing for 201 ms: grey";

    // The left eye, last seen at start + 201, goes too: no circles once it is lost as well, and
    // the hint only when both have been unseen for more than a second.
    const Time leftLastSeen = start + 201;
    Report(none, 1);
    clock.Set(leftLastSeen + 201);
    Tick();
    EXPECT_TRUE(Shows([](const ScreenGrab& grab) {
        return grab.At(105, 150) == kTrackingMonitorBackground && grab.At(195, 150) == kTrackingMonitorBackground;
    }));
    clock.Set(leftLastSeen + 1000);
    Tick();
    EXPECT_TRUE(treetest::LetTimersRun(root, 50));
    EXPECT_FALSE(hintShown());
    clock.Set(leftLastSeen + 1001);
    Tick();
    EXPECT_TRUE(WaitUntil(hintShown));
    EXPECT_TRUE(Shows(hintDrawn));

    // The hint goes as soon as an eye is seen again, and comes with the next loss.
    Report(both, 1);
    Tick();
    EXPECT_TRUE(WaitUntil([&] { return !hintShown(); }));
    EXPECT_TRUE(eyesShown(kWhite, kWhite));
    const Time seenAgain = clock.Now();
    Report(none, 1);
    clock.Set(seenAgain + 1001);
    Tick();
    EXPECT_TRUE(WaitUntil(hintShown));

    // While the tracker is not tracking there is no hint; it is back when tracking resumes and
    // the eyes are still not seen.
    tracker->SetState(EyeTracker::ConnectionLost);
    Tick();
    EXPECT_TRUE(WaitUntil([&] { return !hintShown(); }));
    tracker->SetState(EyeTracker::Tracking);
    Tick();
    EXPECT_TRUE(WaitUntil(hintShown));
}

TEST_F(TrackingMonitor, AnEyeTheTrackingModeLeavesOutIsNeverWhite) {
    tracker->Api()->setTrackingMode(EyeTrackerAPI::TrackLeftEye);
    Report({{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}});
    EXPECT_TRUE(Shows([&](const ScreenGrab& grab) {
        return CircleAt(grab, {105, 150}, 32, kWhite) && CircleAt(grab, {195, 150}, 32, kTrackingMonitorGrey);
    }));
}

TEST_F(TrackingMonitor, LaysItselfOutOnlyWhileShown) {
    int timer = 0;
    GuiCall::On(&root, [&] { timer = monitor->layoutTimerId; });
    ASSERT_NE(timer, 0);
    GuiCall::On(&root, [&] {
        EXPECT_TRUE(root.timerRecords.IsRunning(timer));
        monitor->Hide();
        EXPECT_EQ(monitor->layoutTimerId, 0);
        EXPECT_FALSE(root.timerRecords.IsRunning(timer));
        monitor->Show(0);
        EXPECT_NE(monitor->layoutTimerId, 0);
    });
    // Shown again, it follows the tracker by itself.
    Report({{-0.3, 0.0, 0.0}, {0.3, 0.0, 0.0}});
    EXPECT_TRUE(Shows([&](const ScreenGrab& grab) { return CircleAt(grab, {105, 150}, 32, kWhite); }));
}

}  // namespace
