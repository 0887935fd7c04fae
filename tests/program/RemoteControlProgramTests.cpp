// The remote-control pipe of the running program: one instance at a time, a program started on
// demand for a client that ends with it, and every window command acting on the real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "ProgramRun.h"
#include "ProgramWindowsSupport.h"
#include "support/QuarvelSim.h"

namespace {

using namespace programtest;
using remotetest::Code;
using remotetest::Hex;
using remotetest::Pid;
using remotetest::RemoteClient;

constexpr DWORD kRemoteControlExitWaitMs = 30000;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class RemoteControlProgram : public programtest::ProgramTest {};

// The second start hands over and ends, and leaves the running instance's log alone: no file
// rotated, no line of its own in it.
TEST_F(RemoteControlProgram, SecondStartHandsOverToTheFirstAndEnds) {
    // Both starts get this one folder as their temp place, so a second instance that opened or
    // rotated a log would do it where the checks below look.
    TempFolder temp(L"tessivo-two-starts");
    ChildProcess first;
    ASSERT_TRUE(first.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    // Taken before the second start, this text is the reference for the prefix check further down.
    const std::string firstLog = WaitForLog(temp, "Current Config:");
    ASSERT_NE(firstLog.find("Current Config:"), std::string::npos);

    ChildProcess second;
    ASSERT_TRUE(second.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    // Exit code 1 tells a start that handed over from an ordinary quit, which ends with 0 as the
    // first instance does below.
    EXPECT_EQ(second.Wait(kRemoteControlExitWaitMs), 1);
    const std::string log = WaitForLog(temp, "Remote Control: RCMD_MODES received.");
    EXPECT_NE(log.find("Remote Control: RCMD_MODES received."), std::string::npos) << log;
    // The earlier text must still be the beginning of the log: a rotated, emptied or rewritten
    // file would differ within the first firstLog.size() characters.
    EXPECT_EQ(log.compare(0, firstLog.size(), firstLog), 0) << "the first instance's log goes on in its file";
    // First and last match at the same position mean the line occurs once, so only one instance
    // got as far as logging its settings.
    EXPECT_EQ(log.find("Current Config:"), log.rfind("Current Config:")) << log;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path() / L"Quarvel-Vantro-Logs")) {
        EXPECT_EQ(entry.path().filename(), L"vantro__log-01.txt");
        ++files;
    }
    EXPECT_EQ(files, 1u);

    ASSERT_TRUE(PostQuitWhenQueueExists(first));
    EXPECT_EQ(first.Wait(kRemoteControlExitWaitMs), 0);
}

TEST_F(RemoteControlProgram, StartedOnDemandItEndsWithItsLastClient) {
    TempFolder temp(L"tessivo-on-demand");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"-", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const uint32_t pid = GetCurrentProcessId();
    // Four commands travel in one write, each a code byte followed by this test's process id, so
    // the program has to split them itself and answer in order.
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid) + Code(kResume) + Pid(pid) + Code(kSuspend) + Pid(pid) +
                            Code(kUnregister) + Pid(pid)));
    // A reply's code is the command's plus one: 10 is answered by 11, 24 by 25, 22 by 23 and 12 by
    // 13. Register and unregister also repeat the process id before their result byte. Hex keeps
    // the unprintable bytes readable in a failure message.
    EXPECT_EQ(Hex(client.ReceiveReplies(4)),
              Hex(std::vector<std::string>{Code(kRegister + 1) + Pid(pid) + Code(0), Code(kResume + 1) + Code(1),
                                           Code(kSuspend + 1) + Code(1), Code(kUnregister + 1) + Pid(pid) + Code(2)}));
    // No quit is posted in this test: the exit with 0 has to follow from the client's leaving
    // alone. The log is read only after that exit, when no more lines can come.
    client.Close();
    EXPECT_EQ(program.Wait(kRemoteControlExitWaitMs), 0);

    const std::string log = ReadProgramLog(temp);
    // The tab before and the line break after each text tie the match to a whole message, not to a
    // part of a longer one.
    for (const char* line : {"\tResuming application\r\n", "\tSuspending application\r\n",
                             "\tRemote Control: ...API process unregistered.\r\n", "\tQuit application called\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(RemoteControlProgram, TheGazeOverlaysWaitHiddenUntilAClientResumesTheProgram) {
    TempFolder temp(L"tessivo-on-demand");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"-", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    const wchar_t* const overlayClasses[] = {L"TessivoOverlay", L"UIWindowsDwellOverlay"};
    HWND overlays[std::size(overlayClasses)]{};
    for (size_t i = 0; i < std::size(overlays); ++i) {
        // The lookup waits for the window to be made, and the null check comes first because
        // IsWindowVisible is also false for a null handle: hidden must not be confused with
        // missing.
        overlays[i] = FindProgramWindow(program, overlayClasses[i]);
        ASSERT_NE(overlays[i], nullptr);
        EXPECT_FALSE(IsWindowVisible(overlays[i]));
    }
    auto overlayName = [&](size_t i) {
        const std::wstring name = overlayClasses[i];
        return std::string(name.begin(), name.end());  // class names are ASCII
    };

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const uint32_t pid = GetCurrentProcessId();
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid) + Code(kResume) + Pid(pid)));
    // Taking both replies off the pipe leaves the suspend's reply as the next one to read. The
    // windows may follow later than the replies, hence the polling.
    client.ReceiveReplies(2);
    for (size_t i = 0; i < std::size(overlays); ++i)
        EXPECT_TRUE(BecomesShown(overlays[i], true)) << overlayName(i);

    // Sent apart from the resume, unlike a batch of commands, so that the shown state in between
    // can be observed.
    ASSERT_TRUE(client.Send(Code(kSuspend) + Pid(pid)));
    client.ReceiveReplies(1);
    for (size_t i = 0; i < std::size(overlays); ++i)
        EXPECT_TRUE(BecomesShown(overlays[i], false)) << overlayName(i);

    ASSERT_TRUE(client.Send(Code(kUnregister) + Pid(pid)));
    client.ReceiveReplies(1);
    client.Close();
    EXPECT_EQ(program.Wait(kRemoteControlExitWaitMs), 0);
}

// Every window command of the protocol, one after another on one running program, judged by the
// program's windows and by what its tracker was asked to do.
TEST_F(RemoteControlProgram, EveryWindowCommandActsOnTheProgramsWindows) {
    TempFolder temp(L"tessivo-window-commands");
    // The profile is filled before the start. Method 2 is the value the tracker's status is
    // compared with after the calibration.
    const std::wstring profile = programtest::UseDefaultProfile();
    TestRegistryKey::SetDword(profile, L"StartupCalibration", 0);
    TestRegistryKey::SetDword(profile, L"CalibrationMethod", 2);
    TestRegistryKey::SetDword(profile, L"AutoAcceptPoints", 1);
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    const char* tracking = "ET Status Changed: The eye tracker is working.";
    ASSERT_NE(WaitForLog(temp, tracking).find(tracking), std::string::npos);
    const HWND bar = FindProgramWindow(program, L"GazeControlWindow");
    const HWND settings = FindProgramWindow(program, L"ConfigWindow");
    const HWND dimming = FindProgramWindow(program, L"DimBox");
    ASSERT_TRUE(bar && settings && dimming);
    EXPECT_TRUE(BecomesShown(bar, true)) << "started by the user, the program shows its mode bar";
    for (HWND window : {settings, dimming})
        EXPECT_FALSE(IsWindowVisible(window));
    // Asks the simulated tracker anew at each call, so it can be polled as well as printed in a
    // failure message.
    auto status = [&] { return AskSimPipe(program.ProcessId(), "status"); };

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());

    // Window commands are a single code byte, with no process id and no registration before them.
    // The bar was visible already, so it is the dimming window's appearing that proves this one
    // acted.
    ASSERT_TRUE(client.Send(Code(kShowModes)));
    EXPECT_TRUE(BecomesShown(bar, true));
    EXPECT_TRUE(BecomesShown(dimming, true));
    ASSERT_TRUE(client.Send(Code(kMinimize)));

    // The settings window, hidden when the command above put the windows away, opens drawn.
    ASSERT_TRUE(client.Send(Code(kOpenConfig)));
    EXPECT_TRUE(BecomesShown(settings, true));
    // Being visible is not enough, since a fully transparent window counts as visible too. One
    // white pixel among the 81 sampled on the screen satisfies this.
    EXPECT_TRUE(WaitUntil([&] { return ShowsColour(settings, RGB(255, 255, 255)); }))
        << "the settings window is not drawn";
    ASSERT_TRUE(client.Send(Code(kMinimize)));
    EXPECT_TRUE(BecomesShown(settings, false));

    ASSERT_TRUE(client.Send(Code(kOpenWizard)));
    // Looked up only after the command, with the lookup's own wait covering the window's creation.
    // The handle is used again for the calibration, so closing the wizard has to hide it and not
    // destroy it.
    const HWND wizard = FindProgramWindow(program, L"WizardWindow");
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(BecomesShown(wizard, true));
    PostMessageW(wizard, WM_CLOSE, 0, 0);
    EXPECT_TRUE(BecomesShown(wizard, false));

    // Opened for another program, the calibration runs to its end.
    ASSERT_TRUE(client.Send(Code(kCalibrate)));
    EXPECT_TRUE(BecomesShown(wizard, true));
    EXPECT_TRUE(WaitUntil(
        [&] { return AskSimPipe(program.ProcessId(), "calibrations").find("Tessivo_default") != std::string::npos; },
        30000));
    // The blank after the digit keeps a value such as 20 from matching. One look is enough here
    // because the finished calibration is already listed.
    EXPECT_NE(status().find("calibration-method=2 "), std::string::npos) << status();

    ASSERT_TRUE(client.Send(Code(kCalibrateZeroPoint)));
    // The method was just seen to be 2, so reading 0 now shows a change made by this command.
    EXPECT_TRUE(WaitUntil([&] { return status().find("calibration-method=0 ") != std::string::npos; })) << status();

    // Started without the "-" argument, this program is ended by a posted quit and not by its
    // client's leaving.
    client.Close();
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(kRemoteControlExitWaitMs), 0);
}

}  // namespace
