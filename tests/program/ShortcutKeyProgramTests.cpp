// The shortcut keys of the running program pressed for real (SendInput) while another window has
// the focus: the stand-in hook library's keyboard hook reports each press through the hook pipe, and
// the program switches the mouse mode, changes the dwell duration and opens the wizard, which hides
// the other windows and is kept across a suspend and a resume.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/KeyPress.h"
#include "ProgramRun.h"
#include "ProgramWindowsSupport.h"
#include "support/QuarvelSim.h"

namespace {

using namespace programtest;
using remotetest::Code;
using remotetest::Pid;
using remotetest::RemoteClient;

constexpr DWORD kShortcutKeyExitWaitMs = 30000;
constexpr DWORD kWizardWaitMs = 20000;
constexpr char kTracking[] = "ET Status Changed: The eye tracker is working.";
constexpr char kStartedUp[] = "Current Config:";

// Keys no other program here reacts to.
constexpr WORD kPauseKey = VK_F13;
constexpr WORD kShortcutKeySingleClickKey = VK_F14;
constexpr WORD kShortcutKeyDoubleClickKey = VK_F15;
constexpr WORD kPositionGuideKey = VK_F16;
constexpr WORD kCalibrationKey = VK_F17;
constexpr WORD kShorterDwellKey = VK_F18;
constexpr WORD kLongerDwellKey = VK_F19;

class ShortcutKeyProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        profile_ = UseDefaultProfile();
        const struct {
            const wchar_t* name;
            DWORD value;
        } settings[] = {
            {L"StartupCalibration", 0},
            {L"CalibrationMethod", 2},
            {L"AutoAcceptPoints", 1},
            {L"MouseMode", 1},
            {L"MouseDwellDuration", 1000},
            {L"ShortcutKeycodePause", kPauseKey},
            {L"ShortcutKeycodeSingleClick", kShortcutKeySingleClickKey},
            {L"ShortcutKeycodeDoubleClick", kShortcutKeyDoubleClickKey},
            {L"ShortcutKeycodePosGuide", kPositionGuideKey},
            {L"ShortcutKeycodeCalibration", kCalibrationKey},
            {L"ShortcutKeycodeDecDwellDuration", kShorterDwellKey},
            {L"ShortcutKeycodeIncDwellDuration", kLongerDwellKey},
        };
        for (const auto& s : settings)
            TestRegistryKey::SetDword(profile_, s.name, s.value);
        ASSERT_TRUE(program_.Start(L"Tessivo.exe", L"", temp_.TempEnvironment()));
        started_ = true;
        ASSERT_NE(WaitForLog(temp_, kTracking).find(kTracking), std::string::npos);
        // The tracker may work before the start-up has made the windows that hear the keys; the
        // settings are logged once it has.
        ASSERT_NE(WaitForLog(temp_, kStartedUp).find(kStartedUp), std::string::npos);
    }
    void TearDown() override {
        if (started_) {
            EXPECT_TRUE(PostQuitWhenQueueExists(program_));
            EXPECT_EQ(program_.Wait(kShortcutKeyExitWaitMs), 0);
        }
        ProgramTest::TearDown();
    }

    // The position-guide key shows the wizard. Keys are handled in the order they were pressed,
    // so once the wizard shows, every key pressed before it has acted.
    HWND OpenWizardByKey() {
        EXPECT_TRUE(PressKeyForReal(kPositionGuideKey));
        // The first opening makes the wizard's window and thread: slow on a loaded machine.
        const HWND wizard = FindProgramWindow(program_, L"WizardWindow", kWizardWaitMs);
        EXPECT_TRUE(wizard && BecomesShown(wizard, true))
            << "the position-guide key did not open the wizard; the program's log:\n"
            << ReadProgramLog(temp_);
        return wizard;
    }
    void CloseWizard(HWND wizard) {
        PostMessageW(wizard, WM_CLOSE, 0, 0);
        EXPECT_TRUE(BecomesShown(wizard, false));
    }
    std::string Status() { return AskSimPipe(program_.ProcessId(), "status"); }

    TempFolder temp_{L"tessivo-shortcut-keys"};
    std::wstring profile_;
    ChildProcess program_;
    bool started_ = false;
};

TEST_F(ShortcutKeyProgram, EachKeyPressedForRealDoesItsActionOnce) {
    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const HWND bar = FindProgramWindow(program_, L"GazeControlWindow");
    const HWND settings = FindProgramWindow(program_, L"ConfigWindow");
    ASSERT_TRUE(bar && settings);

    // 1000 ms: shorter, longer, longer (1100), then paused, where the dwell keys do nothing.
    for (WORD key : {kShorterDwellKey, kLongerDwellKey, kLongerDwellKey, kPauseKey, kShorterDwellKey})
        ASSERT_TRUE(PressKeyForReal(key));
    HWND wizard = OpenWizardByKey();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(ReadMouseMode(client), std::optional<uint8_t>(0));

    CloseWizard(wizard);

    const struct {
        WORD key;
        uint8_t mode;
    } modeKeys[] = {{kPauseKey, 1}, {kShortcutKeySingleClickKey, 2}, {kShortcutKeyDoubleClickKey, 4}, {kPauseKey, 0}};
    for (const auto& c : modeKeys) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(PressKeyForReal(c.key));
        wizard = OpenWizardByKey();
        EXPECT_EQ(ReadMouseMode(client), std::optional<uint8_t>(c.mode));
        CloseWizard(wizard);
    }

    // The dwell duration the keys chose is what the profile keeps at its next save (the mode
    // bar's placement saves it).
    ASSERT_TRUE(client.Send(Code(kShowModes)));
    ASSERT_TRUE(BecomesShown(bar, true));
    SetWindowPos(bar, nullptr, 150, 140, 700, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(bar, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return TestRegistryKey::GetText(profile_, L"WindowSetupPLAY") == std::wstring(L"150;140;700;560"); }));
    // The save writes the profile's values one by one: the placement may be there a moment first.
    EXPECT_TRUE(WaitUntil([&] { return TestRegistryKey::GetDword(profile_, L"MouseDwellDuration") == 1100u; }))
        << "stored: " << TestRegistryKey::GetDword(profile_, L"MouseDwellDuration").value_or(0);

    // The keys above left the hidden settings window alone: it opens drawn (the dimming box that
    // the bar brought is put away first, so as not to shade it). The calibration key starts the
    // calibration in the wizard, which runs to its end.
    ASSERT_TRUE(client.Send(Code(kMinimize) + Code(kOpenConfig)));
    ASSERT_TRUE(BecomesShown(settings, true));
    EXPECT_TRUE(WaitUntil([&] { return ShowsColour(settings, RGB(255, 255, 255)); }))
        << "the settings window is not drawn";
    ASSERT_TRUE(PressKeyForReal(kCalibrationKey));
    EXPECT_TRUE(BecomesShown(wizard, true));
    EXPECT_TRUE(WaitUntil([&] { return Status().find("calibration-method=2 ") != std::string::npos; }, 30000))
        << Status();
}

TEST_F(ShortcutKeyProgram, TheWizardAKeyOpenedIsKeptAcrossASuspend) {
    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const HWND wizard = OpenWizardByKey();
    ASSERT_NE(wizard, nullptr);
    // A suspend puts the wizard away and the resume brings it back.
    const uint32_t pid = GetCurrentProcessId();
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid) + Code(kSuspend) + Pid(pid)));
    EXPECT_EQ(client.ReceiveReplies(2).size(), 2u);
    EXPECT_TRUE(BecomesShown(wizard, false));
    ASSERT_TRUE(client.Send(Code(kResume) + Pid(pid) + Code(kUnregister) + Pid(pid)));
    EXPECT_EQ(client.ReceiveReplies(2).size(), 2u);
    EXPECT_TRUE(BecomesShown(wizard, true));
}

}  // namespace
