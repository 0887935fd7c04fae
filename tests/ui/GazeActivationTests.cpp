// Gaze activation of controls in real windows: the tracker manager is fed samples as a tracker
// would feed it, its pass ticks the windows, and the dwell icon is the real dwell overlay's.
// Dwell, blink and switch activation, the gaze highlight, and what keeps a control from taking
// the gaze: leaving, the lock, a covering window, the user moving the mouse.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "CanvasSupport.h"
#include "ControlSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "ui/ClickSound.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsDwellOverlay.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

constexpr int kGazeActivationLeft = 200;
constexpr int kGazeActivationTop = 300;
constexpr int kGazeActivationCommand = 7;
// The button spans (250, 350) to (449, 449) on the screen.
const Vector2<int> kGazeActivationCentre{350, 400};
const Vector2<int> kOffButton{480, 320};  // in the window, off the button
constexpr int kDwellMs = 300;             // the rig's start delay plus duration

class GazeActivation : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        ASSERT_TRUE(FreeTheDwellOverlay());
        ASSERT_TRUE(rig.CountDownTheDwellIconOnTheClock());
        button = AddButton(root, kGazeActivationCommand);
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }

    static UIWindowsButton* AddButton(UIWindowsRoot& window, int commandId) {
        auto added = std::make_unique<UIWindowsButton>();
        added->commandId = commandId;
        added->position = {50, 50};
        added->size = {200, 100};
        added->flags |= ElementVisible;
        return window.AddChild(std::move(added));
    }

    void OnGui(UIWindowsRoot& window, const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&window, body)); }
    void Tick(UIWindowsRoot& window) {
        OnGui(window, [&] { window.GazeTick(); });
    }
    // Looks at point long enough to make a fixation and ticks the window.
    void LookAndTick(const Vector2<int>& point, int ms = 200) {
        rig.Look(point, ms);
        rig.Pass();
        Tick(root);
    }
    bool Dwelling(UIWindowsControl* control, UIWindowsRoot& window) {
        bool dwelling = false;
        GuiCall::On(&window, [&] { dwelling = control->IsDwelling(); });
        return dwelling;
    }
    static UIWindowsDwellOverlay* Overlay() { return UIWindowsDwellOverlay::Instance(); }
    bool IconHeldBy(UIWindowsControl* control) {
        return WaitUntil([&] { return Overlay()->IsOwner(control); });
    }
    bool IconReleasedBy(UIWindowsControl* control) {
        return WaitUntil([&] { return !Overlay()->IsOwner(control); });
    }
    // Moves the test clock to when the running dwell of the button has lasted ms.
    void AgeDwell(int ms) {
        Time started;
        OnGui(root, [&] { started = button->dwell.StartTime(); });
        ASSERT_NE(started, Time());
        clock.Set(started + ms);
    }

    ScopedTestClock clock;  // dwell times are read from it; the rig's samples keep their own time line
    GazeRig rig{EyeTracker::kActivateByDwell};  // first: the window subscribes to its manager
    CommandRoot root{kGazeActivationLeft, kGazeActivationTop, 300, 200};
    UIWindowsButton* button = nullptr;
    ActivationRecorder recorder;
};

TEST_F(GazeActivation, ADwellActivatesOnceWhenItsTimeIsUpAndANewFixationDwellsAgain) {
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(IconHeldBy(button));
    OnGui(*Overlay(), [&] {
        // The countdown stands at the dwell point, the button's middle, in tracked-screen pixels.
        UIWindowsDwellIcon* icon = Overlay()->icon;
        EXPECT_TRUE(icon->IsShown());
        EXPECT_TRUE(icon->IsArmed());
        EXPECT_EQ(icon->position.x + icon->size.x / 2, kGazeActivationCentre.x - GazeRig::kTrackedOrigin.x);
        EXPECT_EQ(icon->position.y + icon->size.y / 2, kGazeActivationCentre.y - GazeRig::kTrackedOrigin.y);
    });
    OnGui(root, [&] { EXPECT_EQ(button->highlightLevel, 255); });  // the gaze lights it up

    AgeDwell(kDwellMs - 1);
    LookAndTick(kGazeActivationCentre, 30);
    EXPECT_EQ(root.log.Count(), 0u);

    AgeDwell(kDwellMs);
    LookAndTick(kGazeActivationCentre, 30);
    const std::vector<Report> once{{"gaze", button, kGazeActivationCommand},
                                   {"command", button, kGazeActivationCommand}};
    EXPECT_EQ(root.log.Reports(), once);
    EXPECT_EQ(recorder.GazeActivated(), std::vector<UIWindowsControl*>{button});
    EXPECT_TRUE(recorder.Activated().empty());
    // The spent dwell lets go of the icon: the overlay keeps no owner that may soon be deleted.
    EXPECT_TRUE(IconReleasedBy(button));
    OnGui(*Overlay(), [&] { EXPECT_FALSE(Overlay()->icon->IsShown()); });

    // The same fixation goes on: nothing more.
    clock.Advance(kDwellMs + 50);
    LookAndTick(kGazeActivationCentre, 30);
    EXPECT_EQ(root.log.Reports(), once);
    EXPECT_FALSE(Dwelling(button, root));

    // A new fixation inside the button starts the next dwell.
    LookAndTick({kGazeActivationCentre.x + 80, kGazeActivationCentre.y});
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(IconHeldBy(button));
    AgeDwell(kDwellMs);
    LookAndTick({kGazeActivationCentre.x + 80, kGazeActivationCentre.y}, 30);
    EXPECT_EQ(root.log.Count(), 4u);
}

struct DwellAge {
    int ms;  // how long the dwell has lasted at the tick
    bool activates;
};

class DwellThreshold : public GazeActivation, public testing::WithParamInterface<DwellAge> {};

// The rig's start delay plus duration, to the millisecond: a tick just before does nothing.
TEST_P(DwellThreshold, ActivatesFromTheFullDwellTimeOn) {
    const DwellAge& age = GetParam();
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(IconHeldBy(button));  // only the icon's owner activates
    AgeDwell(age.ms);
    LookAndTick(kGazeActivationCentre, 30);
    EXPECT_EQ(root.log.Count(), age.activates ? 2u : 0u);
    EXPECT_EQ(Dwelling(button, root), !age.activates);
}

INSTANTIATE_TEST_SUITE_P(Ages, DwellThreshold,
                         testing::Values(DwellAge{0, false}, DwellAge{kDwellMs - 1, false}, DwellAge{kDwellMs, true},
                                         DwellAge{kDwellMs + 1, true}));

// The overlay's thread held up (as while its window is first made) when the dwell's time is up:
// the dwell waits for its icon rather than being spent unseen and never activating.
TEST_F(GazeActivation, ADwellDueBeforeItsIconReachedTheOverlayActivatesOnceTheIconArrives) {
    {
        treetest::BusyGuiThread busy(*Overlay());
        LookAndTick(kGazeActivationCentre);
        ASSERT_TRUE(Dwelling(button, root));
        EXPECT_FALSE(Overlay()->IsOwner(button));
        AgeDwell(kDwellMs);
        LookAndTick(kGazeActivationCentre, 30);
        EXPECT_EQ(root.log.Count(), 0u) << "activated without its icon";
        EXPECT_TRUE(Dwelling(button, root)) << "the dwell was spent before its icon showed";
    }
    ASSERT_TRUE(IconHeldBy(button));
    LookAndTick(kGazeActivationCentre, 30);
    const std::vector<Report> once{{"gaze", button, kGazeActivationCommand},
                                   {"command", button, kGazeActivationCommand}};
    EXPECT_EQ(root.log.Reports(), once);
    EXPECT_TRUE(IconReleasedBy(button));
}

TEST_F(GazeActivation, LeavingBeforeTheTimeHidesTheIconAndActivatesNothing) {
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(IconHeldBy(button));
    LookAndTick(kOffButton);
    EXPECT_FALSE(Dwelling(button, root));
    EXPECT_TRUE(IconReleasedBy(button));
    OnGui(*Overlay(), [&] { EXPECT_FALSE(Overlay()->icon->IsShown()); });
    clock.Advance(kDwellMs + 50);
    LookAndTick(kOffButton, 30);
    EXPECT_EQ(root.log.Count(), 0u);
}

enum class Going { ControlHides, WindowHides, ControlDeleted };

class GoingWhileDwelling : public GazeActivation, public testing::WithParamInterface<Going> {};

// Without waiting for a gaze tick, which a hidden or deleted control no longer gets.
TEST_P(GoingWhileDwelling, AControlReleasesItsIconAtOnce) {
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(IconHeldBy(button));
    UIWindowsControl* going = button;
    OnGui(root, [&] {
        switch (GetParam()) {
        case Going::ControlHides:
            button->Hide();
            EXPECT_FALSE(button->IsDwelling());
            break;
        case Going::WindowHides:
            root.Hide();
            EXPECT_FALSE(button->IsDwelling());
            break;
        case Going::ControlDeleted:
            button->Destroy();
            button = nullptr;
            break;
        }
    });
    EXPECT_TRUE(IconReleasedBy(going));
    OnGui(*Overlay(), [&] { EXPECT_FALSE(Overlay()->icon->IsShown()); });
}

INSTANTIATE_TEST_SUITE_P(Ways, GoingWhileDwelling,
                         testing::Values(Going::ControlHides, Going::WindowHides, Going::ControlDeleted));

std::vector<unsigned> playedSounds;

bool NoteSound(HMODULE, unsigned resourceId) {
    playedSounds.push_back(resourceId);
    return true;
}

class BlinkActivation : public GazeActivation {
protected:
    void SetUp() override {
        GazeActivation::SetUp();
        rig.tracker->SetActivationMethodFlags(EyeTracker::kActivateByBlink);
        canvastest::LoadResourceLibrary();
        playedSounds.clear();
        clickSoundPlayer = &NoteSound;
    }
    void TearDown() override { clickSoundPlayer = savedPlayer; }

    SoundResourcePlayer savedPlayer = clickSoundPlayer;
};

TEST_F(BlinkActivation, OnlyABlinkAfterTheDwellBeganActivatesOnceWithTheClickSound) {
    // The blink is already pending when the gaze reaches the button.
    rig.Look(kGazeActivationCentre, 200);
    rig.Close(150);
    rig.Look(kGazeActivationCentre, 200);
    rig.Pass();
    BlinkEvent earlier;
    ASSERT_TRUE(rig.tracker->GetBlink(earlier));
    Tick(root);
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(IconHeldBy(button));
    OnGui(*Overlay(), [&] { EXPECT_FALSE(Overlay()->icon->IsArmed()); });  // a still marker
    Tick(root);
    EXPECT_EQ(root.log.Count(), 0u);

    rig.Close(150);
    LookAndTick(kGazeActivationCentre);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"gaze", button, kGazeActivationCommand},
                                                       {"command", button, kGazeActivationCommand}}));
    EXPECT_EQ(playedSounds, std::vector<unsigned>{kClickSoundId});
    EXPECT_TRUE(IconReleasedBy(button));

    rig.Pass();
    Tick(root);
    EXPECT_EQ(root.log.Count(), 2u);
}

TEST_F(BlinkActivation, ABlinkAimedBesideTheDwellAreaDoesNothing) {
    // One fixation that drifts onto the button's left edge: it ends inside, while the point the
    // blink is aimed at (the mean of the fixation's samples) stays left of the edge.
    rig.Look({230, kGazeActivationCentre.y}, 200);
    LookAndTick({260, kGazeActivationCentre.y}, 100);
    ASSERT_TRUE(Dwelling(button, root));
    rig.Close(150);
    LookAndTick({260, kGazeActivationCentre.y});
    BlinkEvent blink;
    ASSERT_TRUE(rig.tracker->GetBlink(blink));
    ASSERT_LT(blink.point.x + GazeRig::kTrackedOrigin.x, 250);
    EXPECT_TRUE(Dwelling(button, root));  // the same fixation, still dwelling
    EXPECT_EQ(root.log.Count(), 0u);
    EXPECT_TRUE(playedSounds.empty());
}

TEST_F(GazeActivation, OneSwitchPressActivatesExactlyOneControlAmongTwoWindows) {
    rig.tracker->SetActivationMethodFlags(EyeTracker::kActivateBySwitch);
    // A second window beside the first, whose button's dwell area reaches over the first button.
    CommandRoot second(600, kGazeActivationTop, 300, 200);
    UIWindowsButton* other = AddButton(second, kGazeActivationCommand);
    other->dwellMargins.left = 350;
    second.Show(ShowDefaultMode);

    rig.Look(kGazeActivationCentre, 200);
    rig.Pass();
    Tick(root);
    Tick(second);
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(Dwelling(other, second));
    EXPECT_EQ(root.log.Count() + second.log.Count(), 0u);

    ASSERT_TRUE(rig.tracker->RequestSwitchActivation());
    rig.Pass();  // both windows tick, each on its own thread
    ASSERT_TRUE(WaitUntil([&] { return root.log.Count() + second.log.Count() >= 2; }));
    // Both windows' ticks of that pass have run, the later one too, before the next pass.
    ASSERT_TRUE(root.FlushPosted());
    ASSERT_TRUE(second.FlushPosted());
    rig.Pass();
    ASSERT_TRUE(root.FlushPosted());
    ASSERT_TRUE(second.FlushPosted());
    EXPECT_EQ(recorder.GazeActivated().size(), 1u);
    EXPECT_EQ(root.log.Count() + second.log.Count(), 2u);
    EXPECT_EQ(rig.tracker->switchRequest.load(), 0);
}

TEST_F(GazeActivation, AControlWithoutCommandIdIsNotHighlightedButStillActivated) {
    OnGui(root, [&] { button->commandId = 0; });
    LookAndTick(kGazeActivationCentre);
    OnGui(root, [&] { EXPECT_EQ(button->highlightLevel, 0); });
    ASSERT_TRUE(Dwelling(button, root));
    ASSERT_TRUE(IconHeldBy(button));
    AgeDwell(kDwellMs);
    LookAndTick(kGazeActivationCentre, 30);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"gaze", button, 0}, {"command", button, 0}}));
}

struct LockCase {
    const char* name;
    bool ignoreLock;
    bool activates;
};

TEST_F(GazeActivation, ALockedControlTakesTheGazeOnlyWhenItIgnoresTheLock) {
    const LockCase cases[] = {
        {"locked", false, false},
        {"locked but ignoring the lock", true, true},
    };
    int point = 0;
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        root.log.Clear();
        OnGui(root, [&] {
            button->SetLocked(true);
            button->ignoreLock = c.ignoreLock;
        });
        // A fixation of its own for each case.
        const Vector2<int> look{kGazeActivationCentre.x - 80 + 160 * point++, kGazeActivationCentre.y};
        LookAndTick(look);
        EXPECT_EQ(Dwelling(button, root), c.activates);
        if (c.activates) {
            ASSERT_TRUE(IconHeldBy(button));  // only the icon's owner activates
        }
        clock.Advance(kDwellMs + 50);
        LookAndTick(look, 30);
        EXPECT_EQ(root.log.Count(), c.activates ? 2u : 0u);
    }
}

TEST_F(GazeActivation, AWindowCoveringTheControlAtTheGazeKeepsTheDwellFromStarting) {
    treetest::TestRoot cover(kGazeActivationCentre.x - 20, kGazeActivationCentre.y - 20, 40, 40);
    // Topmost: Wine raises a window when its first Direct3D frame reaches the screen, which for
    // the button's window can come after the cover is shown.
    cover.frameFlags |= FrameTopmostTool;
    cover.Show(ShowDefaultMode);
    ASSERT_EQ(WindowFromPoint(POINT{kGazeActivationCentre.x, kGazeActivationCentre.y}), cover.hwnd.load());
    LookAndTick(kGazeActivationCentre);
    EXPECT_FALSE(Dwelling(button, root));
    EXPECT_FALSE(Overlay()->IsOwner(button));

    cover.Hide();
    Tick(root);  // the same fixation, now uncovered
    EXPECT_TRUE(Dwelling(button, root));
}

TEST_F(GazeActivation, MovingTheMouseAbandonsEveryDwell) {
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(IconHeldBy(button));
    rig.tracker->StartUserMouseHold();
    OnGui(root, [&] {
        root.GazeTick();
        EXPECT_FALSE(button->IsDwelling());
        EXPECT_NE(button->highlightTimer, 0);  // no longer hot: it fades
    });
    EXPECT_TRUE(IconReleasedBy(button));

    // Once the hold is over the gaze dwells again.
    rig.tracker->activationFlags &= static_cast<uint8_t>(~EyeTracker::kUserMouseHold);
    Tick(root);
    EXPECT_TRUE(Dwelling(button, root));
    EXPECT_EQ(root.log.Count(), 0u);
}

TEST_F(GazeActivation, CancelDwellTakesTheGazeAwayFromTheTree) {
    LookAndTick(kGazeActivationCentre);
    ASSERT_TRUE(IconHeldBy(button));
    OnGui(root, [&] { root.CancelDwell(); });
    EXPECT_FALSE(Dwelling(button, root));
    EXPECT_TRUE(IconReleasedBy(button));
}

}  // namespace
