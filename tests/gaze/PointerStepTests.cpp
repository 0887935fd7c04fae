// The gaze pointer's step as tables: a frame and the settings in, the actions out, with no window
// and no tracker. Then the overlay as its host, on the test's clock: the tick hands the actions to
// cursor injection and the dwell display, and keeps a present user's display awake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OverlayTestSupport.h"
#include "gaze/GazePointer.h"
#include "tracking/GazeTestSupport.h"

using overlaytest::OverlayFixture;
using Inputs = std::vector<std::string>;

namespace {

// The tracked screen of most cases: a second monitor left of and above the primary one.
const TrackedScreen kScreen(Rect<int>(-1280.0, -200.0, -1.0, 823.0));
// In the tracked screen's own coordinates, counted from its top left corner, so the same point can
// be used whatever place the monitor has in the virtual screen.
const TrackedPoint kGaze{{300.0, 400.0}};
// kGaze shifted by the corner of kScreen: -1280 + 300 = -980 and -200 + 400 = 200. The negative
// offsets make a step that forgets the shift, or applies it twice, miss this pixel.
const VirtualPixel kGazeOnScreen{{-980, 200}};

Time AtMs(int64_t ms) {
    return gazetest::ReceiveAtMs(ms);
}

// The step's questions about the desktop, answered from flags that a case sets before it steps.
// Both hit tests log their point in one list, in the order of the calls, so a test can check which
// point was asked about as well as what came of the answer.
class Surroundings final : public GazePointer::Surroundings {
public:
    bool IsOwnWindowAt(const VirtualPixel& p) override {
        asked.push_back(p);
        return ownWindow;
    }
    bool IsAccessButtonAt(const VirtualPixel& p) override {
        asked.push_back(p);
        return accessButton;
    }
    bool GridTakesGaze() override { return grid; }
    bool ReadPointer(VirtualPixel& out) override {
        // Filled in even when the pointer counts as unknown, so a step that ignored the return
        // value would measure its distance from this point and fail the dead area table.
        out = pointer;
        return pointerKnown;
    }

    bool ownWindow = false;
    bool accessButton = false;
    bool grid = false;
    bool pointerKnown = true;
    // Near the corner of kScreen but away from each gaze point used with it. The closest target is
    // the corner itself, (-1280, -200), about 14 px off, so the pointer still has to move there.
    VirtualPixel pointer{{-1270, -190}};
    std::vector<VirtualPixel> asked;
};

// Settings with clicking on by default. The tests rely on its dwell times: 500 ms of delay and
// then 1000 ms of duration, so a dwell is due 1500 ms after the tick that first saw its fixation.
// Fields not set here keep the defaults of GazeSettings.
GazeSettings Clicking(EMouseMode mode = EMouseMode::LeftClick, EActivationMethod method = EActivationMethod::Dwell) {
    GazeSettings s;
    s.mouseMode = mode;
    s.activationMethod = method;
    s.dwell = {500, 1000};
    return s;
}

// A valid gaze at kGaze, resting since fixationStartMs, seen at nowMs; the user's mouse long idle.
PointerFrame Resting(int64_t nowMs, int64_t fixationStartMs = 0) {
    PointerFrame f;
    f.now = AtMs(nowMs);
    f.gazeValid = true;
    f.gaze = kGaze;
    f.hasFixation = true;
    f.fixation.centre = kGaze.xy;
    f.fixation.start = AtMs(fixationStartMs);
    f.msSinceValidGaze = 0;
    // The icon must count as the pointer's own for a dwell to go on; the case in which a control
    // took it clears this flag.
    f.dwellIconOurs = true;
    return f;
}

// Checks the flag together with the point, because moveTo means nothing in actions that do not
// move.
bool Moved(const PointerActions& a, const VirtualPixel& to) {
    return a.move && a.moveTo == to;
}

// Each blocking row changes one thing against a row that moves, so a failure names the guard at
// fault. A held left button blocks the pointer in click mode but not in drag mode, where moving
// with the button down is what carries the dragged object along.
TEST(GazePointerStep, GuardsHoldThePointer) {
    struct Case {
        const char* name;
        EMouseMode mode;
        bool leftHeld;
        bool windowInTheWay;
        bool grid;
        bool moves;
    };
    const Case cases[] = {
        {"nothing in the way", EMouseMode::MoveOnly, false, false, false, true},
        {"paused", EMouseMode::Paused, false, false, false, false},
        {"a window of the program in the way", EMouseMode::MoveOnly, false, true, false, false},
        {"the left button held outside drag mode", EMouseMode::LeftClick, true, false, false, false},
        {"the left button held in drag mode", EMouseMode::LeftDrag, true, false, false, true},
        {"The Grid 2 takes the gaze", EMouseMode::MoveOnly, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GazePointer pointer;
        Surroundings around;
        around.grid = c.grid;
        PointerFrame frame = Resting(100);
        frame.leftButtonHeld = c.leftHeld;
        frame.windowInTheWay = c.windowInTheWay;
        const PointerActions a = pointer.Step(frame, Clicking(c.mode), kScreen, around);
        EXPECT_EQ(a.move, c.moves);
        if (c.moves) {
            EXPECT_TRUE(Moved(a, kGazeOnScreen));
        }
    }
}

TEST(GazePointerStep, TheUsersOwnMouseKeepsTheGazeAwayForTheIdleDelay) {
    // The delay is inclusive: 999 ms of idling still holds the pointer and 1000 ms frees it. With
    // -1 the user's input is stamped 5001 while the frame is at 5000; input that seems to lie in
    // the future counts as recent, not as long past.
    for (const auto& [sinceUserMs, moves] : {std::pair{999, false}, {1000, true}, {-1, false}}) {
        SCOPED_TRACE(sinceUserMs);
        GazePointer pointer;
        Surroundings around;
        GazeSettings s = Clicking(EMouseMode::MoveOnly);
        s.idleDelayMs = 1000;
        PointerFrame frame = Resting(5000);
        frame.lastUserInput = AtMs(5000 - sinceUserMs);
        EXPECT_EQ(pointer.Step(frame, s, kScreen, around).move, moves);
    }
}

// The distance is the straight line between pointer and gaze, and a step of exactly the dead area
// is still swallowed. From (-987, 200) it is 7 and stays; from (-987, 201) it is the root of 49 +
// 1, about 7.07, and moves. Rounding the distance to whole pixels would break the second row.
TEST(GazePointerStep, TheDeadAreaSwallowsSmallSteps) {
    struct Case {
        VirtualPixel pointer;
        bool pointerKnown;
        bool moves;
    };
    const Case cases[] = {
        {{{-987, 200}}, true, false},  // 7 px away
        {{{-987, 201}}, true, true},   // 7.07 px away
        {kGazeOnScreen, true, false},
        {kGazeOnScreen, false, true},  // a pointer that cannot be read is moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.xy.x << "," << c.pointer.xy.y << " known " << c.pointerKnown);
        GazePointer pointer;
        Surroundings around;
        around.pointer = c.pointer;
        around.pointerKnown = c.pointerKnown;
        GazeSettings s = Clicking(EMouseMode::MoveOnly);
        s.deadAreaPx = 7;
        EXPECT_EQ(pointer.Step(Resting(100), s, kScreen, around).move, c.moves);
    }
}

TEST(GazePointerStep, PointsOfTheTrackedScreenLandOnItsMonitorInTheVirtualScreen) {
    struct Case {
        Vector2<double> gaze;
        VirtualPixel move;   // never the last column or row
        VirtualPixel click;  // a click reaches them
        // Relative to the tracked screen, unlike the two points above: the dwell display is not
        // given virtual-screen coordinates.
        TrackedPixel icon;
    };
    // kScreen is 1280 x 1024 with inclusive edges, so its last column and row are -1 and 823. A
    // gaze at (5000, 5000) is held one pixel short of them, at (1278, 1022) on the tracked screen,
    // which is -1280 + 1278 = -2 and -200 + 1022 = 822. Negative gaze is held at the corner.
    const Case cases[] = {
        {{300.0, 400.0}, {{-980, 200}}, {{-980, 200}}, {{300, 400}}},
        {{0.0, 0.0}, {{-1280, -200}}, {{-1280, -200}}, {{0, 0}}},
        {{5000.0, 5000.0}, {{-2, 822}}, {{-2, 822}}, {{1278, 1022}}},
        {{-300.0, -300.0}, {{-1280, -200}}, {{-1280, -200}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gaze.x << "," << c.gaze.y);
        GazePointer pointer;
        Surroundings around;
        PointerFrame frame = Resting(100, 100);
        frame.gaze = {c.gaze};
        frame.fixation.centre = c.gaze;
        PointerActions a = pointer.Step(frame, Clicking(), kScreen, around);
        EXPECT_TRUE(Moved(a, c.move));
        EXPECT_EQ(a.icon, EDwellIconAction::Start);
        EXPECT_EQ(a.iconAt, c.icon);
        // One question from each of the two hit tests, asked in the step that starts the dwell.
        ASSERT_EQ(around.asked.size(), 2u);
        EXPECT_EQ(around.asked[0], c.move) << "the hit tests ask about the virtual-screen point";

        // Past the deadline of 100 + 500 + 1000 = 1600 ms.
        frame.now = AtMs(2000);
        a = pointer.Step(frame, Clicking(), kScreen, around);
        EXPECT_TRUE(a.click);
        EXPECT_EQ(a.clickAt, c.click);
    }
    // A click of the switch key at a point beyond the screen stays on its last column and row.
    const PointerActions a = GazePointer::ClickAt({{5000, 5000}}, false, Clicking(), kScreen);
    // Unlike the pointer's moves, this click may use the full width and height: -1280 + 1279 = -1
    // and -200 + 1023 = 823.
    EXPECT_EQ(a.clickAt, (VirtualPixel{{-1, 823}}));
}

TEST(GazePointerStep, ADwellIsDueOnceItsDelayAndDurationHavePassed) {
    // The fixation is first seen at 100 ms: delay 500 + duration 1000 end at 1600 ms.
    struct Case {
        int64_t tickMs;
        bool clicks;
    };
    // Every row uses a new pointer whose dwell started at 100 ms. The tick at 50 ms sees the clock
    // behind that start, and the negative elapsed time must not pass for a long one.
    for (const Case c : {Case{1599, false}, Case{1600, true}, Case{5000, true}, Case{50, false}}) {
        SCOPED_TRACE(c.tickMs);
        GazePointer pointer;
        Surroundings around;
        const PointerActions started = pointer.Step(Resting(100), Clicking(), kScreen, around);
        EXPECT_EQ(started.icon, EDwellIconAction::Start);
        EXPECT_FALSE(started.click);
        const PointerActions a = pointer.Step(Resting(c.tickMs), Clicking(), kScreen, around);
        // The icon follows the gaze on the clicking tick too; the click does not replace the
        // icon's action.
        EXPECT_EQ(a.icon, EDwellIconAction::Follow);
        EXPECT_EQ(a.click, c.clicks);
        // A click spends the dwell, so it is pending exactly as long as it has not clicked.
        EXPECT_EQ(pointer.IsDwellPending(), !c.clicks);
    }
}

// The static IsDue holds the rule itself, on elapsed milliseconds; the member applies it to the
// time at which the judge was started. Both must agree, or controls and pointer would fire at
// different moments.
TEST(GazePointerStep, TheControlsAndThePointerShareTheDeadline) {
    const DwellTiming timing{500, 1000};
    // The first pair spells out its type, and the braced pairs after it are converted to that
    // type.
    for (const auto& [elapsedMs, due] : {std::pair{int64_t{1499}, false}, {1500, true}, {1501, true}, {-1, false}}) {
        EXPECT_EQ(DwellJudge::IsDue(elapsedMs, timing), due) << elapsedMs;
    }
    DwellJudge judge;
    // First the start of the fixation, which identifies it, then the time from which the dwell is
    // counted. The deadline below is therefore 100 + 1500 = 1600 and not 1500.
    judge.Start(AtMs(0), AtMs(100));
    EXPECT_FALSE(judge.IsDue(AtMs(1599), timing));
    EXPECT_TRUE(judge.IsDue(AtMs(1600), timing));
    judge.Spend();
    EXPECT_FALSE(judge.IsDue(AtMs(5000), timing)) << "a spent dwell fires no more";
    // A spent dwell still knows its fixation. If it forgot, the next tick would take the same
    // fixation for a new one and click again.
    EXPECT_TRUE(judge.Belongs(AtMs(0)));
}

// The first dwell is due at 1600, clicks at 2000 and stays silent at 4000, although the eyes have
// not moved. A fixation with another start time, 4050, counts as new even at the same point. It is
// first seen at 4100, so 5600 is its earliest click.
TEST(GazePointerStep, OneFixationGivesOneClickAndANewOneDwellsAnew) {
    GazePointer pointer;
    Surroundings around;
    pointer.Step(Resting(100), Clicking(), kScreen, around);
    EXPECT_TRUE(pointer.Step(Resting(2000), Clicking(), kScreen, around).click);
    EXPECT_FALSE(pointer.Step(Resting(4000), Clicking(), kScreen, around).click);

    const PointerActions next = pointer.Step(Resting(4100, 4050), Clicking(), kScreen, around);
    EXPECT_EQ(next.icon, EDwellIconAction::Start);
    EXPECT_TRUE(pointer.Step(Resting(5600, 4050), Clicking(), kScreen, around).click);
}

TEST(GazePointerStep, WhatKeepsADwellFromStartingOrClicking) {
    struct Case {
        const char* name;
        bool ownWindow;
        bool accessButton;
        bool iconOurs;
        bool hasFixation;
        EActivationMethod method;
        // The icon action of the second step only; what the first step returns is not checked.
        EDwellIconAction secondIcon;
    };
    const Case cases[] = {
        {"the program's own window", true, false, true, true, EActivationMethod::Dwell, EDwellIconAction::None},
        {"the access button", false, true, true, true, EActivationMethod::Dwell, EDwellIconAction::None},
        {"a control took the icon", false, false, false, true, EActivationMethod::Dwell, EDwellIconAction::None},
        {"no fixation", false, false, true, false, EActivationMethod::Dwell, EDwellIconAction::None},
        {"the switch method", false, false, true, true, EActivationMethod::Switch, EDwellIconAction::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GazePointer pointer;
        Surroundings around;
        around.ownWindow = c.ownWindow;
        around.accessButton = c.accessButton;
        const GazeSettings s = Clicking(EMouseMode::LeftClick, c.method);
        PointerFrame frame = Resting(100);
        frame.hasFixation = c.hasFixation;
        frame.dwellIconOurs = c.iconOurs;
        pointer.Step(frame, s, kScreen, around);
        // Well past the 1600 ms at which an unhindered dwell would click, so a missing click is
        // due to the row's obstacle and not to the time.
        frame.now = AtMs(3000);
        const PointerActions a = pointer.Step(frame, s, kScreen, around);
        EXPECT_EQ(a.icon, c.secondIcon);
        EXPECT_FALSE(a.click);
    }
}

// ClickAt is static and knows nothing of dwells or blinks: the buttons follow from the mouse mode
// and whether the left button is down, and the activation method decides only the sound. Move-only
// mode still yields a click action, but one that presses nothing.
TEST(GazePointerStep, EachMouseModeClicksItsOwnWay) {
    struct Case {
        EMouseMode mode;
        bool leftHeld;
        EPointerButtons buttons;
    };
    const Case cases[] = {
        {EMouseMode::MoveOnly, false, EPointerButtons::None},
        {EMouseMode::LeftClick, false, EPointerButtons::LeftClick},
        {EMouseMode::LeftDrag, false, EPointerButtons::LeftDown},
        {EMouseMode::LeftDrag, true, EPointerButtons::LeftUp},  // a second dwell drops what is dragged
        {EMouseMode::DoubleClick, false, EPointerButtons::DoubleClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SettingValue(c.mode));
        for (EActivationMethod method :
             {EActivationMethod::Dwell, EActivationMethod::Blink, EActivationMethod::Switch}) {
            const PointerActions a = GazePointer::ClickAt({{300, 400}}, c.leftHeld, Clicking(c.mode, method), kScreen);
            EXPECT_TRUE(a.click);
            EXPECT_EQ(a.clickAt, kGazeOnScreen);
            EXPECT_EQ(a.buttons, c.buttons);
            EXPECT_EQ(a.clickSound, method == EActivationMethod::Blink) << "the sound is the blink's";
        }
    }
}

// A frame goes on carrying the last blink, so the step has to remember which one it has dealt with
// and tell a new one by its time. The same pointer is used throughout because that memory is what
// is tested.
TEST(GazePointerStep, BlinksClickOnceEachAndOnlyWhileClickingIsOn) {
    GazePointer pointer;
    Surroundings around;
    PointerFrame frame = Resting(500);
    frame.hasBlink = true;
    frame.blink.time = AtMs(300);
    frame.blink.point = {800.0, 400.0};

    // Move only: the blink is counted and does not click later either.
    EXPECT_FALSE(pointer.Step(frame, Clicking(EMouseMode::MoveOnly, EActivationMethod::Blink), kScreen, around).click);
    // Clicking is switched on while the blink of 300 ms is still in the frame; it was used up in
    // move-only mode and must stay so.
    const GazeSettings blink = Clicking(EMouseMode::LeftClick, EActivationMethod::Blink);
    EXPECT_FALSE(pointer.Step(frame, blink, kScreen, around).click);

    // A new blink clicks where the eyes were before it, once.
    frame.blink.time = AtMs(700);
    PointerActions a = pointer.Step(frame, blink, kScreen, around);
    EXPECT_TRUE(a.click);
    // The blink's own point, -1280 + 800 = -480, and not the gaze at -980 that the same frame
    // holds.
    EXPECT_EQ(a.clickAt, (VirtualPixel{{-480, 200}}));
    EXPECT_FALSE(pointer.Step(frame, blink, kScreen, around).click);

    // Over the access button a blink is the button's.
    frame.blink.time = AtMs(900);
    around.accessButton = true;
    a = pointer.Step(frame, blink, kScreen, around);
    EXPECT_FALSE(a.click);
    ASSERT_FALSE(around.asked.empty());
    // The button is looked for under the blink's point, not under the present gaze.
    EXPECT_EQ(around.asked.back(), (VirtualPixel{{-480, 200}}));
}

TEST(GazePointerStep, LosingTheGazeFor80MsDropsThePendingDwell) {
    struct Case {
        int32_t lostMs;
        bool iconVisible;
        bool drops;
    };
    // The limit is inclusive, at 80 ms. Without a visible icon even 500 ms drop nothing, and
    // neither does a negative duration.
    for (const Case c : {Case{79, true, false}, Case{80, true, true}, Case{500, false, false}, Case{-1, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.lostMs << (c.iconVisible ? " icon shown" : " no icon"));
        GazePointer pointer;
        Surroundings around;
        pointer.Step(Resting(100), Clicking(), kScreen, around);
        // Built from the frame's defaults instead of Resting, so it carries neither a valid gaze
        // nor a fixation.
        PointerFrame lost;
        lost.now = AtMs(200);
        lost.msSinceValidGaze = c.lostMs;
        lost.dwellIconVisible = c.iconVisible;
        const PointerActions a = pointer.Step(lost, Clicking(), kScreen, around);
        EXPECT_FALSE(a.move);
        EXPECT_EQ(a.icon, c.drops ? EDwellIconAction::Hide : EDwellIconAction::None);
        EXPECT_EQ(pointer.IsDwellPending(), !c.drops);
    }
}

// ---- The overlay as the host ----

const Vector2<double> kPoint{300.0, 400.0};
// One move for two ticks: at the second the pointer is already at the gaze.
const Inputs kMovedOnly{"move 300,400"};
const Inputs kClicked{"move 300,400", "left down", "left up"};

// A fixation on kPoint from 0 to 100 ms, its first tick (the dwell starts), then a tick at atMs.
void DwellUntil(OverlayFixture& f, int64_t atMs) {
    f.Fixate(kPoint, 0, 100);
    f.Overlay().GazeTick();
    // Moves only the clock. No samples arrive, so the overlay still sees the fixation that its
    // first tick saw.
    f.AtMs(atMs);
    f.Overlay().GazeTick();
}

// The case sets nothing in the store, so it also pins the default settings: clicking by dwell, due
// 1500 ms after the tick at 100 ms. The icon gets the same two calls whether or not the second
// tick clicks.
TEST(GazePointerHost, TheTickHandsTheDwellToTheIconAndTheClickToCursorInjection) {
    for (const auto& [tickMs, expected] : {std::pair{int64_t{1599}, kMovedOnly}, {1600, kClicked}}) {
        SCOPED_TRACE(tickMs);
        OverlayFixture f;
        DwellUntil(f, tickMs);
        EXPECT_EQ(f.Inputs(), expected);
        EXPECT_EQ(f.dwell.calls, (Inputs{"start 300,400", "move 300,400"}));
    }
}

TEST(GazePointerHost, ADwellIconHeldByAnotherPartyIsLeftAlone) {
    OverlayFixture f;
    f.Fixate(kPoint, 0, 100);
    f.Overlay().GazeTick();
    // Only its address matters, as the identity of another owner.
    int control = 0;
    f.dwell.StartDwellAt({1, 1}, &control);  // a control takes the icon over
    f.AtMs(3000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), kMovedOnly);
    // Neither a move nor a hide after the takeover: either would disturb the icon of its new
    // owner.
    EXPECT_EQ(f.dwell.calls, (Inputs{"start 300,400", "start 1,1"}));
}

TEST(GazePointerHost, ADwellWhileDraggingDropsWhatIsDraggedAndASettingChangeReachesTheStep) {
    OverlayFixture f;
    // Makes the overlay before the mode changes, so drag mode has to reach an overlay that already
    // exists.
    f.Overlay();
    f.Set(MouseMode, 3);
    DwellUntil(f, 2000);
    // Called for its wait: the button counts as held only once injection has performed the queued
    // press.
    f.Inputs();
    ASSERT_TRUE(f.cursor.IsLeftButtonHeld());

    // The dwell here starts at the tick at 2200 and is due at 3700, before the tick at 4000.
    f.Fixate({900.0, 500.0}, 2100, 2200);
    f.Overlay().GazeTick();
    f.AtMs(4000);
    f.Overlay().GazeTick();
    // The list covers everything since the fixture was made, so the first drag's input appears
    // again ahead of the drop.
    EXPECT_EQ(f.Inputs(), (Inputs{"move 300,400", "left down", "move 900,500", "left up"}));
    EXPECT_FALSE(f.cursor.IsLeftButtonHeld());
}

TEST(GazePointerHost, LostGazeHidesThePointersIcon) {
    OverlayFixture f;
    f.Fixate(kPoint, 0, 100);
    f.Overlay().GazeTick();
    f.CloseEyes(110, 450);
    // Turns the clock back from 450, where CloseEyes left it, to 80 ms after the last valid sample
    // at 100: just enough to drop the dwell.
    f.AtMs(180);
    f.Overlay().GazeTick();
    EXPECT_FALSE(f.dwell.visible);
    EXPECT_FALSE(f.Overlay().pointer.IsDwellPending());
}

}  // namespace

namespace {

// Gives a position to the left eye only; one eye is enough to count as present.
TrackingStatus EyesSeen() {
    TrackingStatus status;
    status.left.relativePosition = Vector3<double>(0.5, 0.5, 0.5);
    status.receiveTime = gazetest::ReceiveAtMs(0);
    return status;
}

// The first row meets every condition, and each other row takes away one. The screen saver runs in
// all of them, so its nudge must fail to appear along with the request to keep the display awake.
TEST(KeepAlive, OnlyAPresentUserKeepsTheDisplayAwake) {
    struct Case {
        const char* name;
        bool sample;
        bool eyes;
        bool startedByUser;
        int keepAwakeCalls;
    };
    const Case cases[] = {
        {"a user in front of the tracker", true, true, true, 1},
        {"no sample yet", false, true, true, 0},
        {"no eye position", true, false, true, 0},
        {"started on demand", true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        f.store.SetBool(StartedByUser, c.startedByUser);
        f.environment.screenSaverRunning = true;
        if (c.eyes)
            f.tracker.OnTrackingStatus(EyesSeen());
        if (c.sample)
            f.Fixate(kPoint, 0, 0);
        f.Set(MouseMode, 0);  // only the keep-alive moves the pointer
        f.Overlay().GazeTick();
        EXPECT_EQ(f.environment.keepAwakeCalls, c.keepAwakeCalls);
        // A nudge is three moves, and with the mouse mode at 0 nothing else adds input.
        EXPECT_EQ(f.Inputs().size(), c.keepAwakeCalls == 1 ? 3u : 0u);
    }
}

TEST(KeepAlive, TheScreenSaverGetsOneNudgeAtATimeAndTheDisplayARequestEveryTenSeconds) {
    OverlayFixture f;
    f.Set(MouseMode, 0);
    f.environment.screenSaverRunning = true;
    // Gives the nudge a known origin: one pixel right, one pixel left of the origin, then back to
    // it, so the pointer ends where the user left it.
    f.mouse.SetPointer({500, 300});
    f.tracker.OnTrackingStatus(EyesSeen());
    f.Fixate(kPoint, 0, 0);
    // A tick per sample: many ticks come while one nudge with its pauses is still under way.
    for (int tick = 0; tick < 20; ++tick) {
        f.AtMs(tick * 5);
        f.Overlay().GazeTick();
    }
    // Inputs waits for the nudge to finish, so a second one queued by the ticks from 0 to 95 ms
    // would show up here.
    EXPECT_EQ(f.Inputs(), (Inputs{"move 501,300", "move 499,300", "move 500,300"}));
    EXPECT_EQ(f.environment.keepAwakeCalls, 1);

    f.AtMs(10'000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.environment.keepAwakeCalls, 1) << "10 s are not more than 10 s";
    // The ten seconds count from the first request, made at 0 ms, and the interval has to be
    // exceeded, not just reached.
    f.AtMs(11'000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.environment.keepAwakeCalls, 2);
}

}  // namespace
