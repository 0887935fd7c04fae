// The gaze overlay's pointer step and clicks, one tick at a time on the test's clock: which guards
// hold the pointer, where it goes, when a dwell or a blink clicks and what each mouse mode sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OverlayTestSupport.h"
#include "core/AppState.h"
#include "ui/ClickSound.h"

using overlaytest::FlagWindows;
using overlaytest::OverlayFixture;
using Inputs = std::vector<std::string>;

namespace {

const Vector2<double> kPoint{300.0, 400.0};
const Inputs kMovedOnly{"move 300,400"};
const Inputs kClicked{"move 300,400", "left down", "left up"};

// A fixation on kPoint from 0 to 100 ms, its first tick (the dwell starts), then a tick at atMs.
void DwellUntil(OverlayFixture& f, int64_t atMs) {
    f.Fixate(kPoint, 0, 100);
    f.Overlay().GazeTick();
    f.AtMs(atMs);
    f.Overlay().GazeTick();
}

TEST(PointerStep, GuardsHoldThePointer) {
    struct Case {
        const char* name;
        std::function<void(OverlayFixture&)> arrange;
        Inputs expected;
    };
    const Case cases[] = {
        {"nothing in the way", [](OverlayFixture&) {}, kMovedOnly},
        {"paused", [](OverlayFixture& f) { f.Set(MouseMode, 0); }, {}},
        {"the mode bar is shown", [](OverlayFixture& f) { FlagWindows::SetShown(f.windows.modeBar, true); }, {}},
        {"the settings window is shown",
         [](OverlayFixture& f) { FlagWindows::SetShown(f.windows.settings, true); },
         {}},
        {"the wizard is shown", [](OverlayFixture& f) { FlagWindows::SetShown(f.windows.wizard, true); }, {}},
        {"the program holds the left button outside drag mode",
         [](OverlayFixture& f) {
             f.cursor.LeftDown();
             f.Inputs();
         },
         {"left down"}},
        {"the program holds the left button in drag mode",
         [](OverlayFixture& f) {
             f.Set(MouseMode, 3);
             f.cursor.LeftDown();
             f.Inputs();
         },
         {"left down", "move 300,400"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        c.arrange(f);
        f.Overlay().PointerStep(kPoint);
        EXPECT_EQ(f.Inputs(), c.expected);
    }
}

TEST(PointerStep, TheUserMouseKeepsTheGazeAwayForTheIdleDelay) {
    struct Case {
        int64_t sinceUserMs;
        bool moves;
    };
    for (const Case c : {Case{999, false}, Case{1000, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.sinceUserMs);
        OverlayFixture f;
        f.Set(MouseIdleDelay, 1000);
        f.mouse.SetPointer({1500, 900});  // far from anything injected: the user's own move
        ASSERT_TRUE(f.cursor.DetectUserMove());
        f.now = f.cursor.GetLastUserActivity() + static_cast<int>(c.sinceUserMs);
        f.Overlay().PointerStep(kPoint);
        EXPECT_EQ(f.Inputs(), c.moves ? kMovedOnly : Inputs{});
    }
}

TEST(PointerStep, TheDeadAreaSwallowsSmallSteps) {
    struct Case {
        Vector2<double> gaze;
        Inputs expected;
    };
    const Case cases[] = {
        {{107.0, 100.0}, {}},                 // 7 px away
        {{107.0, 101.0}, {"move 107,101"}},   // 7.07 px away
        {{100.0, 100.0}, {}},
    };
    for (const Case& c : cases) {
        OverlayFixture f;
        f.Set(MouseMoveDeadArea, 7);
        f.mouse.SetPointer({100, 100});
        f.Overlay().PointerStep(c.gaze);
        EXPECT_EQ(f.Inputs(), c.expected) << c.gaze.x << "," << c.gaze.y;
    }
}

TEST(PointerStep, ThePointerStaysOffTheMonitorsLastRowAndColumnButABlinkClickReachesThem) {
    OverlayFixture f;
    const Rect<int> m = f.Overlay().screen.bounds;
    const std::string lastButOne = "move " + std::to_string(m.right - 1) + "," + std::to_string(m.bottom - 1);
    f.Overlay().PointerStep({m.right + 500.0, m.bottom + 500.0});
    f.Overlay().PointerStep({-300.0, -300.0});
    EXPECT_EQ(f.Inputs(), (Inputs{lastButOne, "move " + std::to_string(m.left) + "," + std::to_string(m.top)}));

    f.Overlay().Click({m.right + 500, m.bottom + 500});
    const Inputs sent = f.Inputs();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2], "move " + std::to_string(m.right) + "," + std::to_string(m.bottom));
}

TEST(PointerStep, ADwellClicksOnlyAfterItsDelayAndDuration) {
    struct Case {
        int64_t tickMs;  // the fixation's first tick is at 100 ms, delay 500 + duration 1000
        Inputs expected;
    };
    const Case cases[] = {{1599, kMovedOnly}, {1600, kMovedOnly}, {1601, kClicked}, {5000, kClicked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tickMs);
        OverlayFixture f;
        DwellUntil(f, c.tickMs);
        EXPECT_EQ(f.Inputs(), c.expected);
        EXPECT_EQ(f.dwell.calls.front(), "start 300,400");
    }
}

TEST(PointerStep, OneFixationGivesOneClick) {
    OverlayFixture f;
    DwellUntil(f, 2000);
    f.AtMs(4000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), kClicked);

    // A new fixation elsewhere starts a dwell of its own.
    f.Fixate({800.0, 600.0}, 4100, 4200);
    f.Overlay().GazeTick();
    f.AtMs(5800);
    f.Overlay().GazeTick();
    const Inputs sent = f.Inputs();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 3, sent.end()),
              (Inputs{"move 800,600", "left down", "left up"}));
}

TEST(PointerStep, NoDwellStartsOverTheProgramsOwnWindowsOrTheAccessButton) {
    for (bool accessButton : {false, true}) {
        SCOPED_TRACE(accessButton ? "access button" : "own window");
        OverlayFixture f;
        if (accessButton)
            f.windows.accessButtonEverywhere = true;
        else
            f.environment.ownWindowEverywhere = true;
        DwellUntil(f, 3000);
        EXPECT_EQ(f.Inputs(), kMovedOnly);
        EXPECT_TRUE(f.dwell.calls.empty());
    }
}

TEST(PointerStep, ADwellIconHeldByAnotherPartyIsLeftAlone) {
    OverlayFixture f;
    f.Fixate(kPoint, 0, 100);
    f.Overlay().GazeTick();
    int control = 0;
    f.dwell.StartDwellAt({1, 1}, &control);  // a control takes the icon over
    f.AtMs(3000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), kMovedOnly);
    EXPECT_EQ(f.dwell.calls, (Inputs{"start 300,400", "start 1,1"}));
}

TEST(PointerStep, LosingTheGazeFor80MsDropsThePendingDwell) {
    for (int64_t lostMs : {79, 80}) {
        SCOPED_TRACE(lostMs);
        OverlayFixture f;
        f.Fixate(kPoint, 0, 100);
        f.Overlay().GazeTick();
        f.CloseEyes(110, 450);  // no usable sample in the gaze point's window any more
        f.AtMs(100 + lostMs);
        f.Overlay().GazeTick();
        EXPECT_EQ(f.dwell.visible, lostMs < 80);
        EXPECT_EQ(f.Overlay().dwellStartTime == Time(), lostMs >= 80);
    }
}

TEST(PointerStep, EachMouseModeClicksItsOwnWay) {
    struct Case {
        int32_t mode;
        Inputs expected;
    };
    const Case cases[] = {
        {1, {"move 300,400"}},
        {2, {"move 300,400", "left down", "left up"}},
        {3, {"move 300,400", "left down"}},
        {4, {"move 300,400", "left down", "left up", "left down", "left up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        OverlayFixture f;
        f.Set(MouseMode, c.mode);
        f.Overlay().Click({300, 400});
        EXPECT_EQ(f.Inputs(), c.expected);
    }
}

TEST(PointerStep, ADwellWhileDraggingDropsWhatIsDragged) {
    OverlayFixture f;
    f.Set(MouseMode, 3);
    DwellUntil(f, 2000);
    f.Inputs();
    ASSERT_TRUE(f.cursor.IsLeftButtonHeld());

    f.Fixate({900.0, 500.0}, 2100, 2200);
    f.Overlay().GazeTick();
    f.AtMs(4000);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), (Inputs{"move 300,400", "left down", "move 900,500", "left up"}));
    EXPECT_FALSE(f.cursor.IsLeftButtonHeld());
}

TEST(PointerStep, BlinksClickOnceEachAndOnlyWhileClickingIsOn) {
    OverlayFixture f;
    f.Set(ActivationMethod, 1);
    f.Set(MouseMode, 1);
    f.Set(MouseBlinkStartDelay, 100);
    f.Overlay().ApplySettings();
    f.Fixate({300.0, 400.0}, 0, 150);
    f.CloseEyes(160, 450);
    f.Fixate({800.0, 400.0}, 460, 620);
    BlinkEvent blink;
    ASSERT_TRUE(f.tracker.GetBlink(blink));

    // Move only: the blink is consumed and does not click later either.
    f.Overlay().GazeTick();
    f.Set(MouseMode, 2);
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), (Inputs{"move 800,400"}));

    // A second blink clicks where the eyes were before it, once; the pointer then follows the gaze.
    f.CloseEyes(630, 900);
    f.Fixate({1000.0, 200.0}, 910, 1070);
    f.Overlay().GazeTick();
    f.Inputs();  // the pointer has arrived where the click put it
    f.Overlay().GazeTick();
    EXPECT_EQ(f.Inputs(), (Inputs{"move 800,400", "move 1000,200", "move 800,400", "left down", "left up",
                                  "move 1000,200"}));
}

TEST(PointerStep, TheClickSoundPlaysForBlinkClicksOnly) {
    static int played = 0;
    const SoundResourcePlayer previousPlayer = clickSoundPlayer;
    const HMODULE previousModule = AppState().resourceModule;
    clickSoundPlayer = [](HMODULE, unsigned) {
        ++played;
        return true;
    };
    AppState().resourceModule = GetModuleHandleW(nullptr);
    for (int32_t method : {0, 1, 2}) {
        played = 0;
        OverlayFixture f;
        f.Set(ActivationMethod, method);
        f.Overlay().Click({10, 10});
        EXPECT_EQ(played, method == 1 ? 1 : 0) << method;
    }
    clickSoundPlayer = previousPlayer;
    AppState().resourceModule = previousModule;
}

}  // namespace
