// The calibration display's animations on a real window and its 20 ms timer: the curves, moves and
// resizes with their notices, hiding and showing, and ending while an animation runs. Every call
// comes from the test thread, so it is carried to the window's GUI thread as the wizard's are; a
// check that depends on the time elapsed runs on the test clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>

#include "CalibrationSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"

using namespace calibrationtest;
using Transition = UIWindowsCalibration::ETransitionType;

namespace {

struct CurveCase {
    Transition transition;
    double t;
    double f;
};

class TransitionCurves : public testing::TestWithParam<CurveCase> {};

TEST_P(TransitionCurves, MapTheElapsedFractionToTheWayCovered) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(UIWindowsCalibration::TransitionFraction(c.transition, c.t), c.f, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransitionCurves,
                         testing::Values(CurveCase{UIWindowsCalibration::TransitionImmediate, 0.3, 0.3},
                                         CurveCase{UIWindowsCalibration::TransitionImmediate, 1.7, 1.0},
                                         CurveCase{UIWindowsCalibration::TransitionLinear, -0.2, 0.0},
                                         CurveCase{UIWindowsCalibration::TransitionLinear, 0.25, 0.25},
                                         CurveCase{UIWindowsCalibration::TransitionLinear, 1.7, 1.0},
                                         // the pulse swings on: target at t = 1, 3, back at the start at t = 2
                                         CurveCase{UIWindowsCalibration::TransitionPulse, 0.0, 0.0},
                                         CurveCase{UIWindowsCalibration::TransitionPulse, 0.5, 0.5},
                                         CurveCase{UIWindowsCalibration::TransitionPulse, 1.0, 1.0},
                                         CurveCase{UIWindowsCalibration::TransitionPulse, 2.0, 0.0},
                                         CurveCase{UIWindowsCalibration::TransitionPulse, 3.0, 1.0},
                                         CurveCase{UIWindowsCalibration::TransitionSmooth, 0.25,
                                                   0.5 - 0.5 * std::sqrt(0.5)},
                                         CurveCase{UIWindowsCalibration::TransitionSmooth, 1.2, 1.0},
                                         CurveCase{UIWindowsCalibration::TransitionSmooth, -0.5, 0.0}));

using CalibrationAnimation = CalibrationScreen;

TEST_F(CalibrationAnimation, ShowPointShowsThePointWhereItWasPlaced) {
    EXPECT_FALSE(Read<bool>([&] { return display->point->IsShown(); }));
    EXPECT_EQ(display->SetSize({50, 50}), 0);
    EXPECT_EQ(display->SetPosition({100, 120}), 0);
    EXPECT_EQ(display->ShowPoint(), 0);
    EXPECT_TRUE(Read<bool>([&] { return display->point->IsShown(); }));
    EXPECT_EQ(PointCentre(), Vector2<int>(100, 120));
    EXPECT_EQ(PointSize(), Vector2<int>(50, 50));
    EXPECT_FALSE(TimerRunning());
}

TEST_F(CalibrationAnimation, AMoveToTheCurrentTargetChangesNothing) {
    ScopedTestClock clock;
    display->SetPosition({100, 100});
    EXPECT_EQ(display->MoveTo({100, 100}, UIWindowsCalibration::TransitionSmooth, 500), 0);
    EXPECT_FALSE(TimerRunning());

    EXPECT_EQ(display->MoveTo({200, 100}, UIWindowsCalibration::TransitionLinear, 400), 0);
    const Time started = Read<Time>([&] { return display->centre.startTime; });
    EXPECT_EQ(started, clock.Now());
    clock.Advance(60);
    display->MoveTo({200, 100}, UIWindowsCalibration::TransitionLinear, 400);  // the running move goes on
    EXPECT_EQ(Read<Time>([&] { return display->centre.startTime; }), started);
    clock.Advance(400);  // past the end: the next tick of the timer ends the move
    ASSERT_TRUE(WaitUntil([&] { return !TimerRunning(); }));
    EXPECT_EQ(NoticeCount(), 1u);  // the end of the one move
}

class CalibrationPlacement : public CalibrationScreen, public testing::WithParamInterface<Transition> {};

TEST_P(CalibrationPlacement, AZeroDurationPlacesThePointAtOnceWhateverTheCurve) {
    display->SetPosition({20, 20});
    display->SetSize({30, 30});
    EXPECT_EQ(display->MoveTo({120, 80}, GetParam(), 0), 0);
    EXPECT_EQ(display->ResizeTo({50, 50}, GetParam(), 0), 0);
    EXPECT_EQ(PointCentre(), Vector2<int>(120, 80));
    EXPECT_EQ(PointSize(), Vector2<int>(50, 50));
    EXPECT_FALSE(TimerRunning());
    EXPECT_EQ(display->GetSizeTransition(), UIWindowsCalibration::TransitionImmediate);
    EXPECT_FALSE(display->IsResizing());
}

INSTANTIATE_TEST_SUITE_P(Curves, CalibrationPlacement,
                         testing::Values(UIWindowsCalibration::TransitionImmediate,
                                         UIWindowsCalibration::TransitionLinear, UIWindowsCalibration::TransitionPulse,
                                         UIWindowsCalibration::TransitionSmooth));

TEST_F(CalibrationAnimation, TheImmediateCurvePlacesThePointAtOnceWhateverTheDuration) {
    display->SetPosition({20, 20});
    display->SetSize({30, 30});
    EXPECT_EQ(display->MoveTo({120, 80}, UIWindowsCalibration::TransitionImmediate, 400), 0);
    EXPECT_EQ(PointCentre(), Vector2<int>(120, 80));
    EXPECT_FALSE(TimerRunning());

    // Beside a running move the resize neither waits for the move's ticks nor follows them past
    // its target, and the timer ends with the move. The ticks before the resize are the move's
    // alone: the resize is judged from the tick after it, taken on the GUI thread so none comes between.
    display->MoveTo({200, 200}, UIWindowsCalibration::TransitionLinear, 300);
    size_t ticksBeforeResize = 0;
    OnGui([&] {
        EXPECT_EQ(display->ResizeTo({50, 50}, UIWindowsCalibration::TransitionImmediate, 100), 0);
        ticksBeforeResize = display->ticks.size();
    });
    EXPECT_EQ(PointSize(), Vector2<int>(50, 50));
    EXPECT_EQ(display->GetSizeTransition(), UIWindowsCalibration::TransitionImmediate);
    ASSERT_TRUE(WaitUntil([&] { return !TimerRunning(); }, 3000));
    EXPECT_EQ(PointCentre(), Vector2<int>(200, 200));
    OnGui([&] {
        for (size_t i = ticksBeforeResize; i < display->ticks.size(); ++i)
            EXPECT_EQ(display->ticks[i].size, Vector2<int>(50, 50)) << "tick " << i;
    });
}

// On the test clock, a tick every 10 ms run at once on the GUI thread. The display rounds the
// target's and the start's shares of the size apart, so the size may fall back by one even step
// where the two roundings part; it stays within that of the straight line.
TEST_F(CalibrationAnimation, ALinearResizeGrowsThroughEvenSizesAndEndsExactlyAtItsTarget) {
    ScopedTestClock clock;
    display->SetPosition({100, 100});
    display->SetSize({32, 32});
    const Time started = clock.Now();
    display->ResizeTo({64, 64}, UIWindowsCalibration::TransitionLinear, 200);
    EXPECT_TRUE(display->IsResizing());
    EXPECT_EQ(display->GetSizeTransition(), UIWindowsCalibration::TransitionLinear);
    int previous = 32;
    // A size rounded up to the target near the end ends the resize there.
    for (int elapsedMs = 10; elapsedMs < 200 && TimerRunning(); elapsedMs += 10) {
        SCOPED_TRACE(elapsedMs);
        clock.Set(started + elapsedMs);
        OnGui([&] { display->OnTimer(display->animTimerId); });
        const Vector2<int> size = PointSize();
        EXPECT_EQ(size.x % 2, 0) << size.x;
        EXPECT_EQ(size.x, size.y);
        EXPECT_NEAR(size.x, 32 + 32 * elapsedMs / 200.0, 2);
        EXPECT_GE(size.x, previous - 2);
        previous = size.x;
        EXPECT_EQ(NoticeCount(), size.x == 64 ? 1u : 0u);
    }
    EXPECT_GE(previous, 60);  // ran to near the end
    clock.Set(started + 200);
    ASSERT_TRUE(WaitUntil([&] { return !TimerRunning(); }));
    EXPECT_EQ(PointSize(), Vector2<int>(64, 64));
    EXPECT_EQ(PointCentre(), Vector2<int>(100, 100));
    EXPECT_EQ(NoticeCount(), 1u);
    EXPECT_FALSE(display->IsResizing());
}

// On the test clock, each tick run at once on the GUI thread: the point is on the eased curve (slow
// at both ends) at every moment asked, and the timer's own ticks between them do not go back.
TEST_F(CalibrationAnimation, ASmoothMoveGlidesToItsTargetAndStops) {
    ScopedTestClock clock;
    display->SetPosition({20, 50});
    const Time started = clock.Now();
    display->MoveTo({220, 250}, UIWindowsCalibration::TransitionSmooth, 300);
    EXPECT_TRUE(display->IsTravelling());
    const auto eased = [](double t) { return 200 * (0.5 + 0.5 * std::sin((t - 0.5) * 3.141592653589793)); };
    for (int elapsedMs : {30, 75, 150, 225, 270}) {
        SCOPED_TRACE(elapsedMs);
        clock.Set(started + elapsedMs);
        OnGui([&] { display->OnTimer(display->animTimerId); });
        const double way = eased(elapsedMs / 300.0);
        const Vector2<int> centre = Read<Vector2<int>>([&] { return display->centre.current; });
        EXPECT_NEAR(centre.x, 20 + way, 1);
        EXPECT_NEAR(centre.y, 50 + way, 1);
    }
    clock.Set(started + 300);
    ASSERT_TRUE(WaitUntil([&] { return !TimerRunning(); }));
    OnGui([&] {
        ASSERT_GE(display->ticks.size(), 6u);
        // Never back by more than the pixel the two rounded shares may part by.
        for (size_t i = 1; i < display->ticks.size(); ++i) {
            EXPECT_GE(display->ticks[i].centre.x, display->ticks[i - 1].centre.x - 1);
            EXPECT_GE(display->ticks[i].centre.y, display->ticks[i - 1].centre.y - 1);
        }
    });
    EXPECT_EQ(PointCentre(), Vector2<int>(220, 250));
    EXPECT_FALSE(display->IsTravelling());
    EXPECT_EQ(NoticeCount(), 1u);
}

// On the test clock, each tick run at once on the GUI thread: the size at every whole duration and a
// notice exactly at each peak (1 and 3 durations), none a millisecond before.
TEST_F(CalibrationAnimation, APulseSwingsBetweenItsSizesAndAnnouncesEachPeak) {
    constexpr int kDuration = 300;
    ScopedTestClock clock;
    display->SetPosition({120, 150});
    display->SetSize({20, 20});
    const Time started = clock.Now();
    display->ResizeTo({60, 60}, UIWindowsCalibration::TransitionPulse, kDuration);
    const struct {
        int elapsedMs;
        int size;  // 0: not checked (between sizes)
        size_t notices;
    } moments[] = {
        {kDuration - 1, 0, 0},     {kDuration, 60, 1},     {2 * kDuration, 20, 1},
        {3 * kDuration - 1, 0, 1}, {3 * kDuration, 60, 2}, {4 * kDuration, 20, 2},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.elapsedMs);
        clock.Set(started + m.elapsedMs);
        OnGui([&] {
            ASSERT_NE(display->animTimerId, 0);  // a pulse does not end by itself
            display->OnTimer(display->animTimerId);
        });
        if (m.size != 0) {
            EXPECT_EQ(PointSize(), Vector2<int>(m.size, m.size));
        }
        EXPECT_EQ(NoticeCount(), m.notices);
    }
    OnGui([&] {
        ASSERT_EQ(notices.times.size(), 2u);
        EXPECT_EQ(Since(started, notices.times[0]), kDuration);
        EXPECT_EQ(Since(started, notices.times[1]), 3 * kDuration);
    });
    // Setting a size ends the pulse and its timer.
    display->SetSize({40, 40});
    EXPECT_TRUE(WaitUntil([&] { return !TimerRunning(); }, 2000));
    EXPECT_EQ(PointSize(), Vector2<int>(40, 40));
}

TEST_F(CalibrationAnimation, AMoveEndingDuringAPulseSnapsToItsTargetWithOneNotice) {
    display->SetPosition({50, 50});
    display->SetSize({40, 40});
    display->ResizeTo({10, 10}, UIWindowsCalibration::TransitionPulse, 1500);
    display->MoveTo({200, 220}, UIWindowsCalibration::TransitionLinear, 200);
    ASSERT_TRUE(WaitUntil([&] { return PointCentre() == Vector2<int>(200, 220); }));
    EXPECT_EQ(NoticeCount(), 1u);
    EXPECT_TRUE(TimerRunning());  // for the pulse
    EXPECT_FALSE(display->IsTravelling());
    EXPECT_TRUE(display->IsResizing());
}

TEST_F(CalibrationAnimation, TheShapeMayBeChangedFromAnotherThreadWhileAnimating) {
    display->SetSize({40, 40});
    display->ResizeTo({10, 10}, UIWindowsCalibration::TransitionPulse, 200);
    for (int shape : {7, 6, 1, 2})
        EXPECT_EQ(display->SetPointType(shape), 0);  // carried to the GUI thread, not run beside its ticks
    EXPECT_EQ(Read<int>([&] { return display->point->shape; }), 2);
    EXPECT_TRUE(TimerRunning());
}

TEST_F(CalibrationAnimation, AnImmediateMoveDoesNotFreezeARunningResize) {
    display->SetPosition({50, 50});
    display->SetSize({20, 20});
    display->ResizeTo({80, 80}, UIWindowsCalibration::TransitionLinear, 300);
    display->MoveTo({60, 60}, UIWindowsCalibration::TransitionImmediate, 300);
    EXPECT_TRUE(WaitUntil([&] { return PointSize() == Vector2<int>(80, 80); }, 3000));
}

TEST_F(CalibrationAnimation, HidingStopsTheAnimationAndShowPointTakesItUpAgain) {
    ScopedTestClock clock;
    display->SetPosition({20, 20});
    display->ShowPoint();
    display->MoveTo({220, 220}, UIWindowsCalibration::TransitionLinear, 600);
    clock.Advance(150);
    OnGui([&] { display->OnTimer(display->animTimerId); });
    EXPECT_EQ(Read<Vector2<int>>([&] { return display->centre.current; }), Vector2<int>(70, 70));  // a quarter
    display->Hide();
    EXPECT_FALSE(TimerRunning());
    const Vector2<int> stopped = Read<Vector2<int>>([&] { return display->centre.current; });
    clock.Advance(100);
    EXPECT_EQ(Read<Vector2<int>>([&] { return display->centre.current; }), stopped);
    EXPECT_EQ(Read<Vector2<int>>([&] { return display->centre.target; }), Vector2<int>(220, 220));

    display->Show(0);
    EXPECT_FALSE(TimerRunning());
    display->ShowPoint();  // the point is still shown; the pending move restarts
    EXPECT_TRUE(TimerRunning());
    clock.Advance(1000);  // past any end the restarted move may have
    ASSERT_TRUE(WaitUntil([&] { return !TimerRunning(); }));
    EXPECT_EQ(PointCentre(), Vector2<int>(220, 220));
}

TEST_F(CalibrationAnimation, DeletingTheDisplayWhilePulsingEndsCleanly) {
    display->SetSize({40, 40});
    display->ResizeTo({10, 10}, UIWindowsCalibration::TransitionPulse, 200);
    ASSERT_TRUE(LetTimersRun(root, 20));  // the pulse under way
    OnGui([&] {
        display->animationEvent.Remove(&notices);
        display->Destroy();
        display = nullptr;
    });
    ASSERT_TRUE(LetTimersRun(root, 20));  // a tick reaching the deleted display would crash here
    OnGui([&] { EXPECT_TRUE(root.ChildCount() == 0); });
}

TEST_F(CalibrationAnimation, ClosingTheWindowWhilePulsingEndsCleanly) {
    display->SetSize({40, 40});
    display->ResizeTo({10, 10}, UIWindowsCalibration::TransitionPulse, 200);
    ASSERT_TRUE(LetTimersRun(root, 20));  // the pulse under way
    root.Close();
    EXPECT_EQ(root.hwnd, nullptr);
    EXPECT_EQ(display->animTimerId, 0);  // hiding stopped it
    // A call does not bring the closed window back; the root's own Show does.
    EXPECT_EQ(display->SetPosition({5, 5}), 0);
    EXPECT_EQ(root.hwnd, nullptr);
    root.Show(ShowDefaultMode);
    EXPECT_NE(root.hwnd, nullptr);
    EXPECT_EQ(display->SetPosition({5, 5}), 0);
    EXPECT_EQ(PointCentre(), Vector2<int>(5, 5));
}

TEST_F(CalibrationAnimation, TheCursorIsHiddenOverTheDisplayOnly) {
    display->SetSize({40, 40});
    display->ShowPoint();
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    struct Place {
        int x;
        bool hidden;
    };
    // The root reads the pointer's position when it is asked for the cursor; under Wine the
    // pointer can snap back to the X pointer at any moment, so a place is judged only when the
    // pointer stayed there for the whole question.
    auto atTarget = [](const POINT& target) {
        POINT now{};
        return GetCursorPos(&now) && now.x == target.x && now.y == target.y;
    };
    for (const Place& place : {Place{100, true}, Place{kDisplayWidth + 30, false}}) {
        const POINT target{kLeft + place.x, kTop + 150};
        bool judged = false;
        HCURSOR shown = arrow;
        for (int attempt = 0; attempt < 20 && !judged; ++attempt) {
            SetCursorPos(target.x, target.y);
            if (!WaitUntil([&] { return atTarget(target); }))
                continue;
            OnGui([&] {
                SetCursor(arrow);
                SendMessageW(root.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(root.hwnd.load()),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                shown = GetCursor();
            });
            judged = atTarget(target);
        }
        if (!judged)
            GTEST_SKIP() << "the pointer would not stay at x " << place.x;
        EXPECT_EQ(shown == nullptr, place.hidden) << "at x " << place.x;
    }
}

}  // namespace
