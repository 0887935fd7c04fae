// Whole calibrations run by the wizard against the stand-in tracker: every point shown where the
// tracker asks, accepted automatically or by key, skipped after the tracker refused it, Improve,
// Esc and a tracker lost midway, what comes back when the wizard closes, and its buttons used by
// gaze.
#include "WizardSupport.h"

namespace {

using namespace wizardtest;

using WizardCalibration = WizardFixture;

TEST_F(WizardCalibration, EveryMethodShowsEachPointWhereTheTrackerAsksAndSavesUnderTheProfile) {
    struct Case {
        int32_t method;
        const char* row;  // the result row afterwards
    };
    const Case cases[] = {{1, "y--------"}, {2, "yy-------"}, {5, "yyyyy----"}, {9, "yyyyyyyyy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        sim.Run("clear-journal");
        OnGui([&] { probe.seen.clear(); });
        gBeeps = 0;
        windows.modeBarShown = 0;
        ConfigStore::Instance()->SetInt(CalibrationMethod, c.method);

        wizard->OpenCalibration(false);
        ASSERT_TRUE(WaitUntil([&] { return Count("qv_SaveCalibration") == 1 && !Shown(); }, 30000))
            << "the calibration did not end";
        EXPECT_TRUE(WaitSaved());
        EXPECT_EQ(sim.ArgumentsOf("qv_SaveCalibration").back(), "\"Tessivo_Tester\"");

        const auto placed = PlacedPoints();
        EXPECT_EQ(placed.size(), static_cast<size_t>(c.method));
        EXPECT_EQ(Seen(), placed);
        EXPECT_EQ(Count("qv_AcceptCalibrationPoint"), c.method);
        EXPECT_EQ(Count("qv_AbortCalibrationPoint"), 0);
        EXPECT_EQ(gBeeps.load(), c.method) << "one sound as the target arrives at each point";
        EXPECT_EQ(windows.modeBarShown.load(), 1);

        // Opened again, the result row shows the stand-in's verdict on each point.
        wizard->OpenSetup(false);
        ASSERT_TRUE(WaitShown(true));
        EXPECT_TRUE(WaitUntil([&] { return ResultRow() == c.row; })) << ResultRow();
        EXPECT_FALSE(ImproveEnabled());
        EXPECT_TRUE(OnSetupPage());
        Command(WizardWindow::kCloseCommand);
        ASSERT_TRUE(WaitShown(false));
    }
}

TEST_F(WizardCalibration, ATrackerSlowToReportItsNextPointHasEachPointAcceptedOnceAndShown) {
    // Longer than a pulse: the target goes on pulsing on the accepted point meanwhile.
    ASSERT_EQ(sim.Command("announce-delay 2500"), "ok");
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    wizard->OpenCalibration(false);
    ASSERT_TRUE(WaitUntil([&] { return Count("qv_SaveCalibration") == 1 && !Shown(); }, 40000))
        << "the calibration did not end";
    EXPECT_EQ(Count("qv_AcceptCalibrationPoint"), 2);
    EXPECT_EQ(Seen(), PlacedPoints()) << "a point was accepted before it was shown";
}

TEST_F(WizardCalibration, APointTheTrackerRefusesIsSkippedAndImproveCalibratesItAgain) {
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    sim.Run("accept-codes 2,2");  // point 1 is refused twice
    wizard->OpenCalibration(false);
    ASSERT_TRUE(WaitUntil([&] { return Count("qv_SaveCalibration") == 1 && !Shown(); }, 30000));
    EXPECT_TRUE(WaitSaved());
    std::vector<std::string> answers;
    for (const std::string& f : sim.Functions())
        if (f == "qv_AcceptCalibrationPoint" || f == "qv_AbortCalibrationPoint")
            answers.push_back(f);
    // Two refused attempts, the third regrows the target and skips; point 2 is taken at once.
    EXPECT_EQ(answers, (std::vector<std::string>{"qv_AcceptCalibrationPoint", "qv_AcceptCalibrationPoint",
                                                 "qv_AbortCalibrationPoint", "qv_AcceptCalibrationPoint"}));

    wizard->OpenSetup(false);
    ASSERT_TRUE(WaitShown(true));
    EXPECT_TRUE(WaitUntil([&] { return ResultRow() == "yg-------"; })) << ResultRow();
    EXPECT_TRUE(ImproveEnabled());

    sim.Run("clear-journal");
    Command(WizardWindow::kImproveCommand);
    ASSERT_TRUE(WaitUntil([&] { return Count("qv_SaveCalibration") == 1 && !Shown(); }, 30000))
        << "Improve did not end";
    EXPECT_EQ(sim.ArgumentsOf("qv_RecalibrateOnePoint"), std::vector<std::string>{"1"});
    EXPECT_EQ(sim.ArgumentsOf("qv_SaveCalibration"), std::vector<std::string>{"\"Tessivo_Tester\""});

    wizard->OpenSetup(false);
    ASSERT_TRUE(WaitShown(true));
    EXPECT_TRUE(WaitUntil([&] { return ResultRow() == "yy-------"; })) << ResultRow();
    EXPECT_FALSE(ImproveEnabled());
}

TEST_F(WizardCalibration, WithoutAutomaticAcceptanceSpaceAcceptsEnterSkipsAndEscReturnsToTheSetupPage) {
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    ConfigStore::Instance()->SetBool(AutoAcceptPoints, 0);
    wizard->OpenCalibration(false);
    // The target pulses on point 1 and waits for the key.
    ASSERT_TRUE(WaitUntil([&] { return Pulses(1) >= 3; }, 20000));
    EXPECT_EQ(Count("qv_AcceptCalibrationPoint"), 0);
    Key(L' ');
    ASSERT_TRUE(WaitUntil([&] { return Seen().count(2) == 1; }, 20000)) << "point 2 never came";
    EXPECT_EQ(Count("qv_AcceptCalibrationPoint"), 1);
    Key(L'\r');
    ASSERT_TRUE(WaitUntil([&] { return Count("qv_SaveCalibration") == 1 && !Shown(); }, 20000));
    EXPECT_EQ(Count("qv_AbortCalibrationPoint"), 1);
    EXPECT_TRUE(WaitSaved());

    // Esc stops the calibration: the set-up page comes back, the wizard stays, its buttons work.
    wizard->OpenCalibration(false);
    ASSERT_TRUE(WaitUntil([&] { return ShownPoint() == 1; }, 20000));
    const int abortsBefore = Count("qv_AbortCalibration");
    Key(27);
    EXPECT_TRUE(WaitUntil([&] { return Count("qv_AbortCalibration") == abortsBefore + 1; }));
    EXPECT_TRUE(WaitUntil([&] { return OnSetupPage(); }));
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(Read<bool>([&] { return wizard->calibrating; }));
    Command(WizardWindow::kCloseCommand);
    EXPECT_TRUE(WaitShown(false)) << "the Close button is dead after Esc";
}

TEST_F(WizardCalibration, ATrackerLostMidwayReturnsToTheSetupPageWithItsState) {
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    ConfigStore::Instance()->SetBool(AutoAcceptPoints, 0);
    wizard->OpenCalibration(false);
    ASSERT_TRUE(WaitUntil([&] { return ShownPoint() == 1; }, 20000));
    tracker->SetState(EyeTracker::ConnectionLost);
    EXPECT_TRUE(WaitUntil([&] { return OnSetupPage(); }));
    EXPECT_FALSE(Read<bool>([&] { return wizard->calibrating; }));
    EXPECT_FALSE(
        Read<bool>([&] { return wizard->FindChild<UIWindowsButton>(WizardWindow::kCalibrateCommand)->IsEnabled(); }));
    EXPECT_EQ(ResultRow(), "---------");
    Command(WizardWindow::kCloseCommand);
    EXPECT_TRUE(WaitShown(false));
}

// Hidden in the middle of a calibration, the wizard stops the tracker's calibration and comes back
// with working buttons: a hidden calibration would otherwise hold every button dead for good.
TEST_F(WizardCalibration, HiddenMidwayTheCalibrationStopsAndTheNextShowingHasWorkingButtons) {
    enum How { SuspendFade, CloseRequest, PlainHide };
    const struct {
        const char* name;
        How how;
    } cases[] = {{"a suspend's fade", SuspendFade}, {"a close request", CloseRequest}, {"a hide", PlainHide}};
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    ConfigStore::Instance()->SetBool(AutoAcceptPoints, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows.modeBarShown = 0;
        wizard->OpenCalibration(false);
        ASSERT_TRUE(WaitUntil([&] { return ShownPoint() == 1; }, 20000));
        const int abortsBefore = Count("qv_AbortCalibration");
        switch (c.how) {
        case SuspendFade: wizard->FadeTo(0); break;
        case CloseRequest: PostMessageW(wizard->hwnd, WM_CLOSE, 0, 0); break;
        case PlainHide: wizard->Hide(); break;
        }
        // A full-screen fade takes seconds on a loaded machine.
        ASSERT_TRUE(WaitShown(false, 30000));
        EXPECT_EQ(Count("qv_AbortCalibration"), abortsBefore + 1);
        EXPECT_FALSE(Read<bool>([&] { return wizard->calibrating || wizard->redoPoint != 0; }));

        if (c.how == SuspendFade)
            wizard->FadeIn();  // as a resume brings it back
        else
            wizard->OpenSetup(false);
        ASSERT_TRUE(WaitShown(true));
        EXPECT_TRUE(WaitUntil([&] { return OnSetupPage(); }));
        Command(WizardWindow::kCloseCommand);
        EXPECT_TRUE(WaitShown(false)) << "the Close button is dead";
        EXPECT_EQ(windows.modeBarShown.load(), 1);
    }
}

// At shutdown the tracker interface is shut down before the windows close: the wizard's closing
// then calls nothing of the tracker library, whether it was idle or calibrating.
TEST_F(WizardCalibration, ClosedAtShutdownTheWizardCallsNothingOfTheShutDownTracker) {
    const struct {
        const char* name;
        bool calibrating;
    } cases[] = {{"on the set-up page", false}, {"in a calibration", true}};
    ConfigStore::Instance()->SetInt(CalibrationMethod, 2);
    ConfigStore::Instance()->SetBool(AutoAcceptPoints, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.calibrating) {
            wizard->OpenCalibration(false);
            ASSERT_TRUE(WaitUntil([&] { return ShownPoint() == 1; }, 20000));
        } else {
            wizard->OpenSetup(false);
            ASSERT_TRUE(WaitShown(true));
        }
        // No calibration loaded: a hide outside shutdown would load the profile's.
        ASSERT_EQ(adapter->getCalibrationName().length, 0u);
        adapter->shutdown();
        sim.Run("clear-journal");
        wizard->Close();
        EXPECT_EQ(sim.Functions(), std::vector<std::string>{});
        EXPECT_FALSE(wizard->calibrating);  // its thread has ended
        // The next case gets a tracker that runs again, and a wizard started again: a closed window
        // stays closed, as at shutdown, until its own Start.
        sim.Run("reset; generator on; rate 60; blink-interval 0");
        ASSERT_NO_FATAL_FAILURE(ConnectTracker());
        wizard->Start();
    }
}

TEST_F(WizardCalibration, ClosingBringsTheModeBarBackUnlessAnotherProgramOpenedIt) {
    enum How { CloseButton, ZeroPointCalibration, PointCalibration, SecondOpening };
    struct Case {
        const char* name;
        How how;
        bool standalone;
        int modeBar;
    };
    const Case cases[] = {
        {"Close", CloseButton, false, 1},
        {"Close, opened by a remote client", CloseButton, true, 0},
        {"zero-point calibration", ZeroPointCalibration, false, 1},
        {"zero-point calibration of a remote client", ZeroPointCalibration, true, 0},
        {"point calibration of a remote client", PointCalibration, true, 0},
        {"a second opening changes nothing, not even standalone", SecondOpening, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Run("clear-journal");
        windows.modeBarShown = 0;
        ConfigStore::Instance()->SetInt(CalibrationMethod, c.how == ZeroPointCalibration ? 0 : 1);
        if (c.how == CloseButton || c.how == SecondOpening) {
            wizard->OpenSetup(c.standalone);
            ASSERT_TRUE(WaitShown(true));
            if (c.how == SecondOpening)
                wizard->OpenSetup(!c.standalone);
            Command(WizardWindow::kCloseCommand);
        } else {
            wizard->OpenCalibration(c.standalone);
        }
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !Shown() && (c.how == CloseButton || c.how == SecondOpening || Count("qv_SaveCalibration") == 1);
            },
            30000));
        if (c.how == ZeroPointCalibration || c.how == PointCalibration) {
            EXPECT_TRUE(WaitSaved());
        }
        // Whatever the wizard's thread was doing as it hid has ended: a mode bar shown late shows here.
        OnGui([] {});
        EXPECT_EQ(windows.modeBarShown.load(), c.modeBar);
    }
}

// What lies under a control's centre, for a failure's message.
std::string WhatIsAt(const Rect<int>& control) {
    const POINT centre{(control.left + control.right) / 2, (control.top + control.bottom) / 2};
    wchar_t name[64] = {};
    GetClassNameW(WindowFromPoint(centre), name, 64);
    std::string text = "under the control: ";
    for (const wchar_t* c = name; *c; ++c)
        text += static_cast<char>(*c);
    return text;
}

// The stand-in's gaze rests on Close: the wizard's buttons take a dwell only when the program
// offers the user a way back to it by gaze (the access button or off-screen activation).
TEST_F(WizardCalibration, ADwellOnCloseClosesTheWizardOnlyWhenGazeCanBringItBack) {
    const struct {
        int accessButton;
        int offScreen;
        bool closes;
    } cases[] = {{1, 0, true}, {0, 2, true}, {0, 0, false}};
    struct DwellActivation {
        explicit DwellActivation(EyeTracker& t) : tracker(t) {
            tracker.SetActivationMethodFlags(EyeTracker::kActivateByDwell);
            tracker.dwellStartDelayMs = 100;
            tracker.dwellDurationMs = 400;
        }
        ~DwellActivation() {
            tracker.SetActivationMethodFlags(0);
            tracker.dwellStartDelayMs = tracker.dwellDurationMs = 0;
            ConfigStore::Instance()->SetInt(AccessButton, 0);
            ConfigStore::Instance()->SetBool(OffScreenActivation, 0);
        }
        EyeTracker& tracker;
    } dwell(*tracker);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "access button " << c.accessButton << ", off-screen " << c.offScreen);
        ConfigStore& store = *ConfigStore::Instance();
        store.SetInt(AccessButton, c.accessButton);
        store.SetBool(OffScreenActivation, static_cast<uint8_t>(c.offScreen));
        windows.modeBarShown = 0;
        sim.Run("points 100,100");
        wizard->OpenSetup(false);
        ASSERT_TRUE(WaitShown(true));
        const Rect<int> close = Read<Rect<int>>(
            [&] { return wizard->FindChild<UIWindowsButton>(WizardWindow::kCloseCommand)->GetScreenRect(); });
        sim.Run("points " + std::to_string((close.left + close.right) / 2) + "," +
                std::to_string((close.top + close.bottom) / 2));
        if (c.closes) {
            EXPECT_TRUE(WaitShown(false)) << WhatIsAt(close);
            EXPECT_TRUE(WaitUntil([&] { return windows.modeBarShown.load() == 1; }));
        } else {
            // Many dwell times of the fast clock.
            EXPECT_FALSE(WaitUntil([&] { return !Shown(); }, 1500));
            EXPECT_EQ(windows.modeBarShown.load(), 0);
            wizard->Hide();
            ASSERT_TRUE(WaitShown(false));
        }
    }
}

}  // namespace
