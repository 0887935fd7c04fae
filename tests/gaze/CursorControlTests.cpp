// Cursor injection on a pointer the tests control: what the queue turns into, in which order and
// with which pauses, how moves are scaled and cut into steps, how the user's own mouse is told
// from ours (also through the hook pipe), and how promptly it stops.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeMouse.h"
#include "HookTestSupport.h"
#include "gaze/CursorControl.h"
#include "gaze/HookPipe.h"
#include "support/Events.h"
#include "support/WaitUntil.h"
#include "tracking/EyeTracker.h"

using test_events::kWait;

namespace {

// Waits end up to a millisecond early on a busy machine.
constexpr double kTimerSlackMs = 3.0;

// All inputs once count have come and the control has nothing left to perform (null: it is gone),
// so that nothing more can follow.
std::vector<FakeMouse::Sent> Settled(const FakeMouse& mouse, size_t count, const CursorControl* control) {
    mouse.WaitForInputs(count, kWait);
    if (control) {
        EXPECT_TRUE(WaitUntil([&] { return !control->HasPendingCommands(); })) << "commands still pending";
    }
    return mouse.Inputs();
}

struct CursorControlStep {
    std::string input;
    double minGapMs;  // after the input before it; for the first, after the producers were called
};

struct ProducerCase {
    const char* name;
    std::function<void(CursorControl&)> produce;
    std::vector<CursorControlStep> expected;
};

TEST(CursorControl, ProducersQueueTheirCommandsInOrderWithTheirPauses) {
    const ProducerCase cases[] = {
        {"two moves to one point queue one move",
         [](CursorControl& c) {
             c.MoveTo({10, 20});
             c.MoveTo({10, 20});
         },
         {{"move 10,20", 0}}},
        {"a move back to an earlier point after another queues again",
         [](CursorControl& c) {
             c.MoveTo({10, 20});
             c.MoveTo({30, 40});
             c.MoveTo({10, 20});
         },
         {{"move 10,20", 0}, {"move 30,40", 0}, {"move 10,20", 0}}},
        {"left click", [](CursorControl& c) { c.LeftClick(); }, {{"left down", 0}, {"left up", 50}}},
        {"right click", [](CursorControl& c) { c.RightClick(); }, {{"right down", 0}, {"right up", 50}}},
        {"double click",
         [](CursorControl& c) { c.DoubleClick(); },
         {{"left down", 0}, {"left up", 50}, {"left down", 100}, {"left up", 50}}},
        {"press and release on their own",
         [](CursorControl& c) {
             c.LeftDown();
             c.LeftUp();
         },
         {{"left down", 0}, {"left up", 0}}},
        {"a pause sends nothing and holds back what follows",
         [](CursorControl& c) {
             c.Delay(120);
             c.RightClick();
         },
         {{"right down", 120}, {"right up", 50}}},
        {"click at a new point: move, pause, click, pause",
         [](CursorControl& c) {
             c.ClickAt({30, 40});
             c.RightClick();
         },
         {{"move 30,40", 0}, {"left down", 100}, {"left up", 50}, {"right down", 100}, {"right up", 50}}},
        {"click at the point last asked for moves nowhere",
         [](CursorControl& c) {
             c.MoveTo({30, 40});
             c.ClickAt({30, 40});
         },
         {{"move 30,40", 0}, {"left down", 100}, {"left up", 50}}},
    };
    for (const ProducerCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMouse mouse;
        CursorControl control(mouse, nullptr, nullptr);
        const double start = FakeMouse::NowMs();
        c.produce(control);

        const std::vector<FakeMouse::Sent> sent = Settled(mouse, c.expected.size(), &control);
        std::vector<std::string> expectedInputs;
        for (const CursorControlStep& step : c.expected)
            expectedInputs.push_back(step.input);
        ASSERT_EQ(Describe(sent), expectedInputs);
        double previous = start;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_GE(sent[i].atMs - previous, c.expected[i].minGapMs - kTimerSlackMs) << "before input " << i;
            previous = sent[i].atMs;
        }
    }
}

TEST(CursorControl, MovesAreScaledToThePrimaryMonitor) {
    const struct {
        const char* name;
        Vector2<int> point;
        LONG dx, dy;
    } cases[] = {
        {"bottom right", {1919, 1079}, 65535, 65535},
        {"top left", {0, 0}, 0, 0},
        {"middle, truncated", {960, 540}, 32784, 32797},
        {"a monitor left of the primary, truncated toward zero", {-100, 50}, -3415, 3036},
        {"a monitor right of and below the primary", {2500, 1200}, 85376, 72884},
        {"far out on a wide desktop", {40000, -40000}, 1366023, -2429471},
    };
    FakeMouse mouse;
    mouse.SetScreen({1920, 1080});
    CursorControl control(mouse, nullptr, nullptr);
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mouse.SetPointer(c.point);  // the pointer is near: one step
        control.MoveTo(c.point);
        ASSERT_TRUE(mouse.WaitForInputs(++count, kWait));
        const INPUT input = mouse.Inputs().back().input;
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_MOUSE));
        EXPECT_EQ(input.mi.dwFlags,
                  static_cast<DWORD>(MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE | MOUSEEVENTF_ABSOLUTE));
        EXPECT_EQ(input.mi.dx, c.dx);
        EXPECT_EQ(input.mi.dy, c.dy);
    }
}

TEST(CursorControl, LongJumpsGoInStepsOfAtMost5000Pixels) {
    const struct {
        const char* name;
        Vector2<int> from, to;
        bool pointerStopsAtTheEdge;
        std::vector<std::string> expected;
    } cases[] = {
        {"12,000 px straight",
         {100, 100},
         {12100, 100},
         false,
         {"move 5100,100", "move 10100,100", "move 12100,100", "left down"}},
        {"12,000 px aslant",
         {100, 100},
         {7300, 9700},
         false,
         {"move 3100,4100", "move 6100,8100", "move 7300,9700", "left down"}},
        {"5000 px in one", {100, 100}, {5100, 100}, false, {"move 5100,100", "left down"}},
        // The pointer stays on the monitor: once a step brings it no closer the target is sent and
        // the queue goes on.
        {"beyond every monitor",
         {100, 500},
         {20000, 500},
         true,
         {"move 5100,500", "move 6919,500", "move 20000,500", "left down"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMouse mouse;
        mouse.SetPointer(c.from);
        if (c.pointerStopsAtTheEdge)
            mouse.SetBounds({0, 0, 1919, 1079});
        CursorControl control(mouse, nullptr, nullptr);
        control.MoveTo(c.to);
        control.LeftDown();

        const std::vector<FakeMouse::Sent> sent = Settled(mouse, c.expected.size(), &control);
        EXPECT_EQ(Describe(sent), c.expected);
        for (size_t i = 1; i + 1 < sent.size(); ++i)
            EXPECT_GE(sent[i].atMs - sent[i - 1].atMs, 10 - kTimerSlackMs) << "steps are 10 ms apart";
    }
}

TEST(CursorControl, UserMovementIsAPointerFarFromBothOurPointAndItsReadBack) {
    const struct {
        const char* name;
        bool pointerFollowsMoves;  // false: the read-back finds the pointer where it was, (0, 0)
        Vector2<int> pointer;
        bool detected;
    } cases[] = {
        {"45 px away is ours", true, {1045, 1000}, false},
        {"46 px away is the user's", true, {1000, 1046}, true},
        {"near the point we sent", false, {1040, 1000}, false},
        {"near the read-back", false, {0, 40}, false},
        {"far from both", false, {600, 600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMouse mouse;
        mouse.SetFollowsMoves(c.pointerFollowsMoves);
        CursorControl control(mouse, nullptr, nullptr);
        control.MoveTo({1000, 1000});
        ASSERT_TRUE(mouse.WaitForReadBack(1, kWait));

        mouse.SetPointer(c.pointer);
        EXPECT_EQ(control.DetectUserMove(), c.detected);
        EXPECT_EQ(control.GetLastUserActivity() != Time(), c.detected);
    }
}

TEST(CursorControl, AfterDetectionTheUsersPositionIsTheReference) {
    FakeMouse mouse;
    CursorControl control(mouse, nullptr, nullptr);
    control.MoveTo({1000, 1000});
    ASSERT_TRUE(mouse.WaitForReadBack(1, kWait));

    mouse.SetPointer({1100, 1000});
    EXPECT_TRUE(control.DetectUserMove());
    mouse.SetPointer({1120, 1000});
    EXPECT_FALSE(control.DetectUserMove()) << "the same movement going on a little";
    mouse.SetPointer({1200, 1000});
    EXPECT_TRUE(control.DetectUserMove());
}

// Once the user has taken the mouse the pointer is no longer at the last point asked for: a gaze move
// there must go out again, or the next gaze click lands where the user left the pointer.
TEST(CursorControl, AfterTheUsersMoveTheLastPointAskedForIsSentAgain) {
    const struct {
        const char* name;
        std::optional<uint32_t> hookKind;  // told by the hook pipe; none: found by DetectUserMove
    } cases[] = {
        {"move detected by a pointer read", std::nullopt},
        {"move reported by the hook pipe", HookMessage::MouseMove},
        {"button event away from our point reported by the hook pipe", HookMessage::MouseButton},
    };
    hooktest::StandInMode quiet(L"quiet");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HookPipe pipe(hooktest::UniquePipeName());
        FakeMouse mouse;
        CursorControl control(mouse, &pipe, nullptr);
        hooktest::HearingLog log;
        hooktest::Listener after(pipe, log, "after");
        hooktest::PipeClient client;
        ASSERT_TRUE(client.Connect(pipe.PipeName(), kWait));

        control.MoveTo({1000, 1000});
        ASSERT_TRUE(mouse.WaitForReadBack(1, kWait));
        mouse.SetPointer({600, 600});
        if (!c.hookKind) {
            ASSERT_TRUE(control.DetectUserMove());
        } else {
            ASSERT_TRUE(client.SendRecord(*c.hookKind, 0));
            ASSERT_TRUE(log.WaitForCount(1, kWait));
            ASSERT_NE(control.GetLastUserActivity(), Time());
        }
        control.MoveTo({1000, 1000});
        control.MoveTo({1000, 1000});
        EXPECT_EQ(Describe(Settled(mouse, 2, &control)), (std::vector<std::string>{"move 1000,1000", "move 1000,1000"}))
            << "sent again once, then dropped as a repeat";
    }
}

TEST(CursorControl, CommandsArePendingUntilTheLastHasBeenPerformedWithItsPause) {
    FakeMouse mouse;
    CursorControl control(mouse, nullptr, nullptr);
    EXPECT_FALSE(control.HasPendingCommands());

    constexpr int kPauseMs = 1000;
    control.MoveTo({10, 20});
    control.Delay(kPauseMs);
    EXPECT_TRUE(control.HasPendingCommands());
    ASSERT_TRUE(mouse.WaitForInputs(1, kWait));
    const double movedAt = mouse.Inputs().front().atMs;
    // The queue empties as the pause begins; the commands stay pending until it has ended.
    EXPECT_TRUE(WaitUntil([&] { return !control.HasPendingCommands(); }));
    EXPECT_GE(FakeMouse::NowMs() - movedAt, kPauseMs - kTimerSlackMs) << "no longer pending during the pause";
}

// The worker notes a press or release right after sending it, so a little after the fake saw it.
bool WaitForHeld(const CursorControl& control, bool held) {
    return WaitUntil([&] { return control.IsLeftButtonHeld() == held; });
}

TEST(CursorControl, UserMovementReleasesAHeldButtonAndHoldsTheGazeActions) {
    EyeTracker tracker;
    tracker.idleDelayMs = 500;
    FakeMouse mouse;
    CursorControl control(mouse, nullptr, &tracker);
    control.LeftDown();
    ASSERT_TRUE(WaitForHeld(control, true));

    mouse.SetPointer({600, 600});
    EXPECT_TRUE(control.DetectUserMove());
    EXPECT_EQ(Describe(Settled(mouse, 2, &control)), (std::vector<std::string>{"left down", "left up"}));
    EXPECT_TRUE(WaitForHeld(control, false));
    EXPECT_TRUE(tracker.IsUserMouseHoldActive());
}

TEST(CursorControl, HookEventsTellTheUsersMouseFromOurs) {
    hooktest::StandInMode quiet(L"quiet");
    HookPipe pipe(hooktest::UniquePipeName());
    FakeMouse mouse;
    auto control = std::make_unique<CursorControl>(mouse, &pipe, nullptr);
    // Notices go out in order: once this one has heard a record, the control has handled it.
    hooktest::HearingLog log;
    hooktest::Listener after(pipe, log, "after");
    hooktest::PipeClient client;
    ASSERT_TRUE(client.Connect(pipe.PipeName(), kWait));
    size_t records = 0;
    auto deliver = [&](uint32_t kind) {
        ASSERT_TRUE(client.SendRecord(kind, 0));
        ASSERT_TRUE(log.WaitForCount(++records, kWait));
    };

    control->LeftDown();
    ASSERT_TRUE(WaitForHeld(*control, true));
    deliver(HookMessage::MouseButton);
    EXPECT_EQ(control->GetLastUserActivity(), Time()) << "a button event where we put the pointer is ours";
    EXPECT_TRUE(control->IsLeftButtonHeld());

    deliver(HookMessage::LeftButtonUp);
    EXPECT_FALSE(control->IsLeftButtonHeld()) << "the button went up, whoever released it";

    mouse.SetPointer({3, 0});
    deliver(HookMessage::MouseButton);
    EXPECT_NE(control->GetLastUserActivity(), Time()) << "a button event elsewhere is the user's";

    control->LeftDown();
    ASSERT_TRUE(WaitForHeld(*control, true));
    mouse.SetPointer({600, 600});
    deliver(HookMessage::MouseMove);
    EXPECT_EQ(Describe(Settled(mouse, 3, control.get())),
              (std::vector<std::string>{"left down", "left down", "left up"}))
        << "the user's move releases the held button";

    CursorControl* gone = control.get();
    control.reset();
    EXPECT_FALSE(pipe.Listeners().Remove(gone)) << "it unsubscribed when destroyed";
}

TEST(CursorControl, DestroyingItCutsAPauseShortAndDropsTheQueue) {
    FakeMouse mouse;
    auto control = std::make_unique<CursorControl>(mouse, nullptr, nullptr);
    control->Delay(10000);
    control->LeftClick();
    Sleep(50);  // the pause is under way

    const double start = FakeMouse::NowMs();
    control.reset();
    EXPECT_LT(FakeMouse::NowMs() - start, 2000.0);
    // Its worker has ended with it: whatever it did not send by now, it never sends.
    EXPECT_TRUE(mouse.Inputs().empty());
}

TEST(CursorControl, DestroyingItReleasesAButtonItHolds) {
    FakeMouse mouse;
    auto control = std::make_unique<CursorControl>(mouse, nullptr, nullptr);
    control->LeftDown();
    ASSERT_TRUE(WaitForHeld(*control, true));
    control.reset();
    EXPECT_EQ(Describe(Settled(mouse, 2, nullptr)), (std::vector<std::string>{"left down", "left up"}));
}

// The program's order: the hook pipe goes first at shutdown, cursor injection later.
TEST(CursorControl, TheProgramsInstanceOutlivesTheHookPipe) {
    hooktest::StandInMode quiet(L"quiet");
    CursorControl* control = CursorControl::Instance();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(CursorControl::Instance(), control);
    EXPECT_NE(HookPipe::Existing(), nullptr) << "created for it";

    HookPipe::DestroyInstance();
    CursorControl::DestroyInstance();
    EXPECT_EQ(CursorControl::Existing(), nullptr);
}

}  // namespace
