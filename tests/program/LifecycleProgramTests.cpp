// The program's life as a user and the programs around it meet it: how long a quit takes, the end
// of the user's session, and remote suspends and resumes that come while the program starts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <utility>
#include <iostream>
#include <string>
#include <vector>

#include "core/Process.h"
#include "core/UniqueHandle.h"
#include "support/WaitUntil.h"
#include "ProgramRun.h"
#include "ProgramWindowsSupport.h"

namespace {

using namespace programtest;
using remotetest::Code;
using remotetest::Pid;
using remotetest::RemoteClient;

constexpr DWORD kLifecycleExitWaitMs = 30000;
constexpr const char* kTrackingLine = "ET Status Changed: The eye tracker is working.";

class ProgramQuit : public ProgramTest {};

// The quit waits for nothing that depends on what is set: with the bar shown or hidden, with the
// access button and a look past the screen's edge, the windows go at once and the tracker server
// with them. The goal is two seconds on a quiet machine; the figure is printed and recorded with
// the test's results. The bound only catches the old waits of ten seconds and more, with room for a
// loaded machine, where a single full-screen draw under Wine can take seconds.
TEST_F(ProgramQuit, EndsWithinSecondsWhateverIsSet) {
    const struct {
        const char* name;
        int showCommand;
        DWORD accessButton;
        DWORD offScreenActivation;
    } cases[] = {
        {"mode bar shown", SW_SHOWNORMAL, 0, 0},
        {"mode bar hidden", SW_SHOWMINNOACTIVE, 0, 0},
        {"access button and off-screen activation", SW_SHOWNORMAL, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRegistryKey::SetDword(profileKey_, L"AccessButton", c.accessButton);
        TestRegistryKey::SetDword(profileKey_, L"OffScreenActivation", c.offScreenActivation);
        TempFolder temp(L"tessivo-quit");
        ChildProcess program;
        ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment(), c.showCommand));
        ASSERT_NE(WaitForLog(temp, kTrackingLine).find(kTrackingLine), std::string::npos) << ReadProgramLog(temp);
        ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
        if (c.showCommand == SW_SHOWNORMAL) {
            EXPECT_TRUE(BecomesShown(FindProgramWindow(program, L"GazeControlWindow"), true));
        }
        if (c.accessButton != 0) {
            EXPECT_TRUE(BecomesShown(FindProgramWindow(program, L"AccessButtonWindow"), true));
        }

        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(PostQuitWhenQueueExists(program));
        EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        std::cout << "[ measured ] quit with " << c.name << ": " << ms << " ms" << std::endl;
        std::string key = std::string("quit_ms_") + c.name;
        std::replace_if(
            key.begin(), key.end(), [](char ch) { return !isalnum(static_cast<unsigned char>(ch)); }, '_');
        RecordProperty(key, std::to_string(ms));
        EXPECT_LT(ms, 10000) << ReadProgramLog(temp);
        EXPECT_EQ(FindProcessByName(L"QuarvelNG-Server.exe", nullptr), 0u) << "the program ends its server";
        // Saved when the bar went with the quit (the first case shows it, the later ones keep it).
        EXPECT_TRUE(TestRegistryKey::ValueExists(profileKey_, L"WindowSetupPLAY")) << "the bar's place was not saved";
    }
}

// The system's notices of a log-off, as it sends them to every top-level window of the process.
void SendSessionEnd(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<HWND> windows;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM parameter) {
            auto* found = reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == found->processId)
                found->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.windows) {
        DWORD_PTR answer = FALSE;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer)) {
            EXPECT_TRUE(answer) << "a window holds the log-off up";
        }
    }
    // Each window's thread gets its notice at once, as from the system, whatever the others do.
    for (HWND window : search.windows)
        SendNotifyMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
}

class SessionEnd : public ProgramTest {};

// A log-off ends the process soon after its windows have answered: the program shuts down before
// its answer, as after a quit (the mode bar's place saved, the tracker server ended).
TEST_F(SessionEnd, ALogOffRunsTheShutDownBeforeTheProgramAnswers) {
    TempFolder temp(L"tessivo-session-end");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    ASSERT_TRUE(BecomesShown(FindProgramWindow(program, L"GazeControlWindow"), true));
    EXPECT_FALSE(TestRegistryKey::ValueExists(profileKey_, L"WindowSetupPLAY"));
    // The window that hears the notices comes with the message loop, after the start-up.
    ASSERT_NE(FindProgramWindow(program, L"TessivoSessionEnd", 10000), nullptr);

    SendSessionEnd(program.ProcessId());
    EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
    EXPECT_NE(ReadProgramLog(temp).find("The session ends: shutting down."), std::string::npos) << ReadProgramLog(temp);
    EXPECT_TRUE(TestRegistryKey::ValueExists(profileKey_, L"WindowSetupPLAY")) << "the bar's place was not saved";
    EXPECT_EQ(FindProcessByName(L"QuarvelNG-Server.exe", nullptr), 0u) << "the program ends its server";
}

// The pipe serves from early in the start-up, before the windows exist and before the program's
// own actions are handed to it: a client's suspend or resume that comes at any moment of the
// start-up ends as one that comes after it. The program is held at each moment while the command
// comes in, so each case is the one it names.
class EarlyRemoteCommand : public ProgramTest {
protected:
    struct Moment {
        const char* name;
        const wchar_t* hold;  // the moment's name for the test build's start-up hold
    };
    static constexpr Moment kPipeServed{"the pipe served, the program's actions not yet handed over", L"pipe-served"};
    static constexpr Moment kBeforeTheLastStep{"the windows made, the last step not yet taken", L"last-step"};
    static constexpr Moment kAfterTheLastStep{"the last step taken", L"after-last-step"};
    static constexpr Moment kMoments[] = {kPipeServed, kBeforeTheLastStep, kAfterTheLastStep};

    // Starts the program held at the moment, registers and sends the command there and lets the
    // start-up go on once the program has read it. The log once the start-up has ended; empty when
    // the program was not held or the command not taken.
    std::string StartWithCommandAt(ChildProcess& program, TempFolder& temp, const wchar_t* commandLine,
                                   const Moment& moment, RemoteCode command, const char* receivedLine) {
        const uint32_t pid = GetCurrentProcessId();
        if (!StartWithMessageAt(program, temp, commandLine, moment,
                                Code(kRegister) + Pid(pid) + Code(command) + Pid(pid), receivedLine))
            return {};
        const std::vector<std::string> replies = client_->ReceiveReplies(2);
        EXPECT_EQ(replies.size(), 2u);
        if (replies.size() == 2) {
            EXPECT_EQ(remotetest::Hex(replies[1]), remotetest::Hex(Code(command + 1) + Code(1))) << "not taken";
        }
        return LogOnceStarted(temp);
    }

    // Starts the program held at the moment, sends the message there and lets the start-up go on
    // once the program has read it (its log has receivedLine). False when it was not held or did not.
    bool StartWithMessageAt(ChildProcess& program, TempFolder& temp, const wchar_t* commandLine, const Moment& moment,
                            const std::string& message, const char* receivedLine) {
        static int holds = 0;
        const std::wstring prefix =
            L"tessivo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++holds);
        const UniqueEvent held(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-held").c_str()));
        const UniqueEvent release(CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-release").c_str()));
        const std::wstring hold =
            std::wstring(L"TESSIVO_STARTUP_HOLD=") + moment.hold + L";" + prefix + L"-held;" + prefix + L"-release";
        if (!held || !release || !program.Start(L"Tessivo.exe", commandLine, temp.TempEnvironment() + L"\n" + hold))
            return false;
        if (WaitForSingleObject(held.Get(), kLifecycleExitWaitMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the start-up was not held";
            return false;
        }
        client_.emplace(kRemotePipe);
        const bool sent = client_->Send(message);
        const bool read = sent && WaitForLog(temp, receivedLine).find(receivedLine) != std::string::npos;
        SetEvent(release.Get());
        if (!read)
            ADD_FAILURE() << "the program did not read the command";
        return read;
    }

    // The log once the rest of the start-up has ended, with room for a loaded machine.
    static std::string LogOnceStarted(TempFolder& temp) {
        std::string log;
        WaitUntil([&] { return (log = ReadProgramLog(temp)).find("Current Config:") != std::string::npos; },
                  kLifecycleExitWaitMs);
        return log;
    }

    std::optional<RemoteClient> client_;
};

// A start on demand comes up suspended; the client's resume brings the user's mouse mode, the
// overlays and the mode bar, at whatever moment of the start-up it comes.
TEST_F(EarlyRemoteCommand, AResumeDuringAStartOnDemandBringsTheUsersMouseMode) {
    TestRegistryKey::SetDword(profileKey_, L"MouseMode", 2);
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(moment.name);
        TempFolder temp(L"tessivo-early-resume");
        ChildProcess program;
        const std::string log =
            StartWithCommandAt(program, temp, L"-", moment, kResume, "Remote Control: PCMD_RESUME received.");
        ASSERT_NE(log.find("Current Config:"), std::string::npos) << log;
        EXPECT_NE(log.find("\tResuming application"), std::string::npos) << log;
        EXPECT_EQ(ReadMouseMode(*client_), std::optional<uint8_t>(2));
        EXPECT_TRUE(BecomesShown(FindProgramWindow(program, L"TessivoOverlay"), true)) << "the gaze overlay";
        EXPECT_TRUE(BecomesShown(FindProgramWindow(program, L"GazeControlWindow"), true)) << "the mode bar";

        client_->Send(Code(kUnregister) + Pid(GetCurrentProcessId()));
        client_->ReceiveReplies(1);
        EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
        EXPECT_EQ(TestRegistryKey::GetDword(profileKey_, L"MouseMode"), 2u);
    }
}

// A start by the user that a client suspends while it starts ends suspended, the mode bar and the
// overlays hidden, whatever moment of the start-up the suspend came at; the resume brings the bar
// and the user's mouse mode.
TEST_F(EarlyRemoteCommand, ASuspendDuringAStartByTheUserHidesTheBarUntilTheResume) {
    TestRegistryKey::SetDword(profileKey_, L"MouseMode", 2);
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(moment.name);
        TempFolder temp(L"tessivo-early-suspend");
        ChildProcess program;
        const std::string log =
            StartWithCommandAt(program, temp, L"", moment, kSuspend, "Remote Control: PCMD_SUSPEND received.");
        ASSERT_NE(log.find("Current Config:"), std::string::npos) << log;
        EXPECT_NE(log.find("\tSuspending application"), std::string::npos) << log;
        const HWND bar = FindProgramWindow(program, L"GazeControlWindow");
        ASSERT_NE(bar, nullptr);
        // The start-up has ended: a bar shown by it before the suspend fades out, and none comes.
        EXPECT_TRUE(BecomesShown(bar, false)) << "the bar shows while suspended";
        EXPECT_TRUE(BecomesShown(FindProgramWindow(program, L"TessivoOverlay"), false)) << "the gaze overlay shows";

        ASSERT_TRUE(client_->Send(Code(kResume) + Pid(GetCurrentProcessId())));
        client_->ReceiveReplies(1);
        EXPECT_TRUE(BecomesShown(bar, true)) << "the resume brings the bar";
        EXPECT_EQ(ReadMouseMode(*client_), std::optional<uint8_t>(2));
        client_->Close();
        ASSERT_TRUE(PostQuitWhenQueueExists(program));
        EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
    }
}

// The start-up calibration's wizard, opened by the start-up's last step, is put away by a suspend
// that comes just after it, and the resume brings it back.
TEST_F(EarlyRemoteCommand, ASuspendJustAfterTheStartupCalibrationOpenedHidesTheWizardUntilTheResume) {
    StartWithStartupCalibration();
    TempFolder temp(L"tessivo-early-suspend-wizard");
    ChildProcess program;
    const std::string log =
        StartWithCommandAt(program, temp, L"", kAfterTheLastStep, kSuspend, "Remote Control: PCMD_SUSPEND received.");
    ASSERT_NE(log.find("Current Config:"), std::string::npos) << log;
    const HWND wizard = FindProgramWindow(program, L"WizardWindow");
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(BecomesShown(wizard, false)) << "the wizard shows while suspended\n" << ReadProgramLog(temp);

    ASSERT_TRUE(client_->Send(Code(kResume) + Pid(GetCurrentProcessId())));
    client_->ReceiveReplies(1);
    EXPECT_TRUE(BecomesShown(wizard, true)) << "the resume brings the wizard";
    client_->Close();
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
}

// A client's window command that comes at any moment of the start-up, also before the windows
// exist, opens its window once the start-up has made it: none is dropped.
TEST_F(EarlyRemoteCommand, AWindowCommandDuringTheStartupOpensItsWindow) {
    const struct {
        const char* name;
        RemoteCode command;
        const char* receivedLine;
        const wchar_t* windowClass;
        const Moment& moment;
    } cases[] = {
        {"settings", kOpenConfig, "Remote Control: RCMD_CONFIG received.", L"ConfigWindow", kPipeServed},
        {"settings", kOpenConfig, "Remote Control: RCMD_CONFIG received.", L"ConfigWindow", kBeforeTheLastStep},
        {"settings", kOpenConfig, "Remote Control: RCMD_CONFIG received.", L"ConfigWindow", kAfterTheLastStep},
        {"wizard", kOpenWizard, "Remote Control: RCMD_WIZARD received.", L"WizardWindow", kPipeServed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.moment.name);
        TempFolder temp(L"tessivo-early-window");
        ChildProcess program;
        ASSERT_TRUE(StartWithMessageAt(program, temp, L"", c.moment, Code(c.command), c.receivedLine));
        const std::string log = LogOnceStarted(temp);
        ASSERT_NE(log.find("Current Config:"), std::string::npos) << log;
        EXPECT_TRUE(BecomesShown(FindProgramWindow(program, c.windowClass, kLifecycleExitWaitMs), true))
            << ReadProgramLog(temp);
        EXPECT_EQ(ReadProgramLog(temp).find("window command(s) dropped"), std::string::npos);
        client_->Close();
        ASSERT_TRUE(PostQuitWhenQueueExists(program));
        EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
    }
}

// A client changes the mouse mode while the program is suspended: the resume keeps that change
// instead of the mode from before the suspend.
TEST_F(EarlyRemoteCommand, AModeChangedWhileSuspendedIsKeptAtTheResume) {
    TestRegistryKey::SetDword(profileKey_, L"MouseMode", 2);
    TempFolder temp(L"tessivo-suspended-change");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    RemoteClient client(kRemotePipe);
    const uint32_t pid = GetCurrentProcessId();
    for (const std::string& command : {Code(kRegister) + Pid(pid), Code(kSuspend) + Pid(pid),
                                       Code(kChangeMode) + Code(3), Code(kResume) + Pid(pid)}) {
        ASSERT_TRUE(client.Send(command));
        ASSERT_TRUE(client.Receive(kLifecycleExitWaitMs)) << "no reply to command " << int(command[0]);
    }
    EXPECT_EQ(ReadMouseMode(client), std::optional<uint8_t>(3));
    client.Close();
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(kLifecycleExitWaitMs), 0);
}

}  // namespace
