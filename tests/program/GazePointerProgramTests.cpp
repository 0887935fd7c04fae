// The gaze pointer as a user's application sees it: Tessivo.exe runs with the stand-in tracker's
// gaze resting on a point inside another program's window (click_target.exe), and each test judges
// only what that window receives: where the pointer went and which buttons were pressed there.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/KeyPress.h"
#include "ClickTarget.h"
#include "ProgramRun.h"
#include "ProgramWindowsSupport.h"
#include "support/QuarvelSim.h"
#include "support/WaitUntil.h"

namespace {

using namespace programtest;

constexpr RECT kGazePointerTargetRect{560, 290, 1360, 790};
constexpr POINT kGaze{800, 540};        // in the target's left part
constexpr POINT kDropPoint{1120, 540};  // in its right part, where a drag ends
constexpr POINT kParked{60, 1020};      // the pointer before the program starts: outside the target
constexpr DWORD kDwellStartDelayMs = 200;
constexpr DWORD kDwellDurationMs = 600;
constexpr DWORD kDwellMs = kDwellStartDelayMs + kDwellDurationMs;
constexpr int kNearPx = 25;              // the simulated gaze has a few pixels of noise
constexpr DWORD kArrivalWaitMs = 30000;  // start-up, the tracker server's start and the connection
constexpr DWORD kButtonWaitMs = kDwellMs + 10000;
constexpr DWORD kGazePointerQuietMs = kDwellMs + 700;  // after a rest or a click: long enough for a dwell to end
constexpr DWORD kExitWaitMs = 30000;
constexpr DWORD kNoSwitchKey = 0;
// The mode bar in the top left corner, clear of the gaze on the target; its move-and-click button
// (the middle of the top row) is there.
constexpr wchar_t kModeBarPlace[] = L"0;0;630;520";
constexpr POINT kMoveAndClickButton{315, 160};

struct ProfileSettings {
    DWORD mouseMode;
    DWORD activationMethod = 0;  // 0 dwell, 2 switch key
    DWORD activateKey = kNoSwitchKey;
    // Started as a user starts it, the mode bar shows (and the pointer waits while it does); the
    // other tests start the program minimised, with the bar hidden.
    bool withModeBar = false;
    DWORD dwellDurationMs = kDwellDurationMs;
};

std::string PointsCommand(const POINT& p) {
    return "points " + std::to_string(p.x) + "," + std::to_string(p.y);
}

bool IsMoveNear(const MouseRecord& record, const POINT& p) {
    return record.message == "move" && Near(record.at, p, kNearPx);
}

std::vector<std::string> Messages(const std::vector<MouseRecord>& records) {
    std::vector<std::string> messages;
    for (const MouseRecord& record : records)
        messages.push_back(record.message);
    return messages;
}

// The messages, with a press that came within the double-click time of the press before it taken
// for the double click it is on Windows: Wine soon reports its X pointer as the pointer's place
// again, and a second press put a pixel or two off the first is no double click to it.
std::vector<std::string> MessagesAsWindowsSeesThem(const std::vector<MouseRecord>& records) {
    std::vector<std::string> messages = Messages(records);
    for (size_t i = 2; i < records.size(); ++i) {
        if (records[i].message == "left-down" && records[i - 2].message == "left-down" &&
            records[i].tick - records[i - 2].tick < GetDoubleClickTime() && Near(records[i].at, records[i - 2].at, 3))
            messages[i] = "left-double";
    }
    return messages;
}

// Where the pointer went and what was pressed, for failures.
std::string Seen(const std::vector<MouseRecord>& records) {
    const auto last =
        std::find_if(records.rbegin(), records.rend(), [](const MouseRecord& r) { return r.message == "move"; });
    if (last == records.rend())
        return "no move; " + Describe(records);
    return "last move at " + std::to_string(last->at.x) + "," + std::to_string(last->at.y) + "; " + Describe(records);
}

class GazePointerProgram : public ProgramTest {
protected:
    // Writes the profile, parks the pointer (outside the target unless told), opens the target and
    // starts the program with the simulated gaze resting on gaze (no blinks, which would break the
    // dwell).
    void Start(const ProfileSettings& settings, const POINT& gaze, const POINT& parked = kParked) {
        const std::wstring& profile = profileKey_;
        TestRegistryKey::SetDword(profile, L"MouseMode", settings.mouseMode);
        TestRegistryKey::SetDword(profile, L"ActivationMethod", settings.activationMethod);
        TestRegistryKey::SetDword(profile, L"ShortcutKeycodeActivate", settings.activateKey);
        TestRegistryKey::SetDword(profile, L"MouseDwellStartDelay", kDwellStartDelayMs);
        TestRegistryKey::SetDword(profile, L"MouseDwellDuration", settings.dwellDurationMs);
        TestRegistryKey::SetDword(profile, L"MouseMoveDeadArea", 0);
        // Wine's GetCursorPos falls back to the X pointer (parked) soon after an injected move, so a
        // late look at it takes the program's own move for the user's: with no idle delay that
        // holds neither the gaze pointer nor the switch key.
        TestRegistryKey::SetDword(profile, L"MouseIdleDelay", 0);
        TestRegistryKey::SetText(profile, L"WindowSetupPLAY", kModeBarPlace);

        PutDisplayPointerAt(parked);
        ASSERT_TRUE(target_.Start());
        programStart_ = GetTickCount64();
        const std::string script = "blink-interval 0; generator on; " + PointsCommand(gaze);
        ASSERT_TRUE(
            program_.Start(L"Tessivo.exe", L"",
                           temp_.TempEnvironment() + L"\nQVSIM_SCRIPT=" + std::wstring(script.begin(), script.end()),
                           settings.withModeBar ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE));
        started_ = true;
    }

    void TearDown() override {
        if (started_) {
            EXPECT_TRUE(PostQuitWhenQueueExists(program_));
            EXPECT_EQ(program_.Wait(kExitWaitMs), 0);
        }
        ProgramTest::TearDown();
    }

    // The first move the target received near p (at tick since or later), waiting for it as long as
    // a start-up takes. Then Wine's X pointer is put there too: injected moves leave it where it
    // was, and Wine soon reports it again as the pointer's place, so a button the program sends
    // without a place a moment later would land where the pointer was parked, not where Windows
    // would have it.
    std::optional<MouseRecord> WaitForArrival(const POINT& p, uint64_t since = 0) {
        auto isArrival = [&](const MouseRecord& r) { return r.tick >= since && IsMoveNear(r, p); };
        auto arrived = [&](const std::vector<MouseRecord>& records) {
            return std::any_of(records.begin(), records.end(), isArrival);
        };
        if (!target_.WaitUntil(arrived, kArrivalWaitMs)) {
            ADD_FAILURE() << "the pointer never came to " << p.x << "," << p.y << ": " << Seen(target_.Records())
                          << "\nThe program's log:\n"
                          << ReadProgramLog(temp_);
            return std::nullopt;
        }
        PutDisplayPointerAt(p);
        const std::vector<MouseRecord> records = target_.Records();
        return *std::find_if(records.begin(), records.end(), isArrival);
    }

    // The gaze has rested ms longer by the program's own samples.
    bool WaitForGazeMs(DWORD ms) { return WaitForSimGazeMs(program_.ProcessId(), ms, kButtonWaitMs); }

    bool WaitForButton(const char* message, DWORD waitMs = kButtonWaitMs) {
        return target_.WaitUntil(
            [&](const std::vector<MouseRecord>& records) {
                return std::any_of(records.begin(), records.end(),
                                   [&](const MouseRecord& r) { return r.message == message; });
            },
            waitMs);
    }

    ClickTarget target_{kGazePointerTargetRect};
    TempFolder temp_{L"tessivo-gaze"};
    ChildProcess program_;
    bool started_ = false;
    uint64_t programStart_ = 0;
};

struct DwellCase {
    const char* name;
    DWORD mouseMode;
    bool pointerFollows;
    std::vector<std::string> buttons;  // what one dwell does, in the target's words
};

void PrintTo(const DwellCase& c, std::ostream* out) {
    *out << c.name;
}

class GazePointerDwell : public GazePointerProgram, public testing::WithParamInterface<DwellCase> {};

TEST_P(GazePointerDwell, OneDwellOnTheTargetDoesWhatTheMouseModeSays) {
    const DwellCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start({c.mouseMode}, kGaze));
    std::optional<MouseRecord> arrival;
    if (c.pointerFollows) {
        arrival = WaitForArrival(kGaze);
        ASSERT_TRUE(arrival);
    } else {
        const std::string log = WaitForLog(temp_, "ET Status Changed: The eye tracker is working.");
        ASSERT_NE(log.find("ET Status Changed: The eye tracker is working."), std::string::npos) << log;
        // The gaze stream starts a little after the connection: the gaze rests long enough for a dwell.
        ASSERT_TRUE(WaitForGazeMs(kGazePointerQuietMs));
    }
    if (!c.buttons.empty()) {
        target_.WaitUntil([&](const std::vector<MouseRecord>&) { return target_.Buttons().size() >= c.buttons.size(); },
                          kButtonWaitMs);
    }
    ASSERT_TRUE(WaitForGazeMs(kGazePointerQuietMs));  // long enough for another dwell, which must not come

    const std::vector<MouseRecord> buttons = target_.Buttons();
    EXPECT_EQ(MessagesAsWindowsSeesThem(buttons), c.buttons) << Describe(buttons);
    for (const MouseRecord& button : buttons)
        EXPECT_TRUE(Near(button.at, kGaze, kNearPx)) << button.message << " at " << button.at.x << "," << button.at.y;
    if (arrival && !buttons.empty()) {
        // The dwell starts once the gaze rests, not before the pointer set off towards it.
        EXPECT_GE(buttons.front().tick - arrival->tick, kDwellDurationMs) << "clicked before the dwell ended";
        // Loose: the first dwell comes while the program is still starting, which a loaded
        // machine slows by seconds.
        EXPECT_LE(buttons.front().tick - arrival->tick, kDwellMs + 6000) << "clicked long after the dwell ended";
    }
    if (!c.pointerFollows) {
        const std::vector<MouseRecord> records = target_.Records();
        EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const MouseRecord& r) {
            return IsMoveNear(r, kGaze);
        })) << "the paused pointer moved to the gaze point";
    }
}

const DwellCase kDwellCases[] = {
    {"Paused", 0, false, {}},
    {"MoveOnly", 1, true, {}},
    {"LeftClick", 2, true, {"left-down", "left-up"}},
    {"DoubleClick", 4, true, {"left-down", "left-up", "left-double", "left-up"}},
};

INSTANTIATE_TEST_SUITE_P(MouseModes, GazePointerDwell, testing::ValuesIn(kDwellCases),
                         [](const testing::TestParamInfo<DwellCase>& info) { return std::string(info.param.name); });

TEST_F(GazePointerProgram, DragPressesAtTheFirstDwellAndReleasesAtTheNext) {
    // The gaze moves on before a second dwell on the first point could end the drag there: a long
    // dwell leaves the test time for that on a loaded machine.
    constexpr DWORD kDragDwellMs = 2000;  // the longest a dwell may be
    ASSERT_NO_FATAL_FAILURE(Start({.mouseMode = 3, .dwellDurationMs = kDragDwellMs}, kGaze));
    ASSERT_TRUE(WaitForArrival(kGaze));
    ASSERT_TRUE(WaitForButton("left-down", kButtonWaitMs + kDragDwellMs)) << Seen(target_.Records());
    const uint64_t pressed = GetTickCount64();
    ASSERT_EQ(AskSimPipe(program_.ProcessId(), PointsCommand(kDropPoint)), "ok");
    ASSERT_TRUE(WaitForArrival(kDropPoint, pressed));
    ASSERT_TRUE(WaitForButton("left-up", kButtonWaitMs + kDragDwellMs)) << Seen(target_.Records());

    const std::vector<MouseRecord> records = target_.Records();
    const std::vector<MouseRecord> buttons = target_.Buttons();
    ASSERT_GE(buttons.size(), 2u) << Describe(buttons);
    EXPECT_EQ(buttons[0].message, "left-down") << Describe(buttons);
    EXPECT_TRUE(Near(buttons[0].at, kGaze, kNearPx)) << Describe(buttons);
    EXPECT_EQ(buttons[1].message, "left-up") << Describe(buttons);
    EXPECT_TRUE(Near(buttons[1].at, kDropPoint, kNearPx)) << Describe(buttons);
    // With the button held, the pointer went to the drop point before it let go.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const MouseRecord& r) {
        return IsMoveNear(r, kDropPoint) && r.tick >= buttons[0].tick && r.tick <= buttons[1].tick;
    }));
}

TEST_F(GazePointerProgram, SwitchKeyPressedAnywhereClicksAtTheGazePoint) {
    // The display's pointer waits at the gaze point, not outside the target: the pointer following
    // the gaze is the dwell cases' subject, and Wine hands the program the place the display's
    // pointer had when the program's windows were made, seconds late when their thread is busy.
    // A place away from the gaze would then be the user's move in the middle of the click, which
    // lets the button go early or sends it there.
    ASSERT_NO_FATAL_FAILURE(Start({2, 2, VK_F9}, kGaze, kGaze));
    ASSERT_TRUE(WaitForArrival(kGaze, programStart_));
    ASSERT_TRUE(WaitForGazeMs(kGazePointerQuietMs));
    EXPECT_EQ(Describe(target_.Buttons()), "no button messages") << "a dwell clicked though the switch activates";

    ASSERT_TRUE(PressKeyForReal(VK_F8));
    ASSERT_TRUE(WaitForGazeMs(kGazePointerQuietMs / 2));
    EXPECT_EQ(Describe(target_.Buttons()), "no button messages") << "another key clicked";

    ASSERT_TRUE(PressKeyForReal(VK_F9));
    target_.WaitUntil([&](const std::vector<MouseRecord>&) { return target_.Buttons().size() >= 2; }, kButtonWaitMs);
    ASSERT_TRUE(WaitForGazeMs(kGazePointerQuietMs / 2));
    const std::vector<MouseRecord> buttons = target_.Buttons();
    EXPECT_EQ(Messages(buttons), (std::vector<std::string>{"left-down", "left-up"})) << Describe(buttons);
    for (const MouseRecord& button : buttons)
        EXPECT_TRUE(Near(button.at, kGaze, kNearPx)) << button.message << " at " << button.at.x << "," << button.at.y;
}

TEST_F(GazePointerProgram, WhileTheModeBarIsShownThePointerStaysAndAModeChosenOnItByDwellLetsItFollow) {
    // Until the bar shows the pointer may follow the gaze, so the gaze rests elsewhere meanwhile:
    // a move to kGaze can then only follow a look there while the bar is shown.
    ASSERT_NO_FATAL_FAILURE(Start({1, 0, kNoSwitchKey, true}, kDropPoint));
    const std::string log = WaitForLog(temp_, "ET Status Changed: The eye tracker is working.");
    ASSERT_NE(log.find("ET Status Changed: The eye tracker is working."), std::string::npos) << log;
    const HWND bar = FindProgramWindow(program_, L"GazeControlWindow", kArrivalWaitMs);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(BecomesShown(bar, true));
    const uint64_t lookedAtTarget = GetTickCount64();
    ASSERT_EQ(AskSimPipe(program_.ProcessId(), PointsCommand(kGaze)), "ok");
    // The gaze rests there for longer than a dwell of the tracker's own samples.
    ASSERT_TRUE(WaitForGazeMs(2 * kGazePointerQuietMs)) << ReadProgramLog(temp_);

    // A dwell on the bar's move-and-click button: the bar hides and the pointer is the gaze's. The
    // program takes the samples in order: once that dwell has chosen the mode, it has followed
    // the look at kGaze wherever it would.
    ASSERT_EQ(AskSimPipe(program_.ProcessId(), PointsCommand(kMoveAndClickButton)), "ok");
    ASSERT_TRUE(WaitUntil([&] { return TestRegistryKey::GetDword(kProductKey + L"\\default", L"MouseMode") == 2u; },
                          kButtonWaitMs))
        << "no mode chosen by a dwell on the bar; the program's log:\n"
        << ReadProgramLog(temp_);
    const uint64_t modeChosen = GetTickCount64();
    const std::vector<MouseRecord> records = target_.Records();
    EXPECT_TRUE(std::none_of(records.begin(), records.end(),
                             [&](const MouseRecord& r) { return r.tick >= lookedAtTarget && IsMoveNear(r, kGaze); }))
        << "the pointer followed the gaze while the mode bar was shown: " << Seen(records);

    ASSERT_EQ(AskSimPipe(program_.ProcessId(), PointsCommand(kGaze)), "ok");
    ASSERT_TRUE(WaitForArrival(kGaze, modeChosen));
    EXPECT_TRUE(WaitForButton("left-down")) << Seen(target_.Records());
}

}  // namespace
