// The remote-control pipe of the running program: one instance at a time, and a program started
// on demand for a client that ends with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"
#include "services/RemoteTestSupport.h"

namespace {

using programtest::PostQuitWhenQueueExists;
using programtest::WaitForLog;
using remotetest::Code;
using remotetest::Hex;
using remotetest::Pid;
using remotetest::RemoteClient;

constexpr DWORD kExitWaitMs = 30000;
const StringW kRemotePipe = L"\\\\.\\pipe\\QVLXTComm";

// Codes of the remote-control protocol, as a client program knows them.
constexpr uint8_t kRegister = 10;
constexpr uint8_t kUnregister = 12;
constexpr uint8_t kSuspend = 22;
constexpr uint8_t kResume = 24;
constexpr uint8_t kOpenConfig = 3;

class RemoteControlProgram : public programtest::ProgramTest {};

// The program's top-level window of a class; null when it has none.
HWND ProgramWindow(const ChildProcess& program, const wchar_t* className) {
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == program.ProcessId())
            return window;
    }
    return nullptr;
}

bool BecomesVisible(HWND window, bool visible) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if ((IsWindowVisible(window) != FALSE) == visible)
            return true;
        Sleep(10);
    }
    return false;
}

// The second start hands over and ends, and leaves the running instance's log alone: no file
// rotated, no line of its own in it.
TEST_F(RemoteControlProgram, SecondStartHandsOverToTheFirstAndEnds) {
    TempFolder temp(L"tessivo-two-starts");
    ChildProcess first;
    ASSERT_TRUE(first.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    const std::string firstLog = WaitForLog(temp, "Current Config:");
    ASSERT_NE(firstLog.find("Current Config:"), std::string::npos);

    ChildProcess second;
    ASSERT_TRUE(second.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    EXPECT_EQ(second.Wait(kExitWaitMs), 1);
    const std::string log = WaitForLog(temp, "Remote Control: RCMD_MODES received.");
    EXPECT_NE(log.find("Remote Control: RCMD_MODES received."), std::string::npos) << log;
    EXPECT_EQ(log.compare(0, firstLog.size(), firstLog), 0) << "the first instance's log goes on in its file";
    EXPECT_EQ(log.find("Current Config:"), log.rfind("Current Config:")) << log;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path() / L"Quarvel-Vantro-Logs")) {
        EXPECT_EQ(entry.path().filename(), L"vantro__log-01.txt");
        ++files;
    }
    EXPECT_EQ(files, 1u);

    ASSERT_TRUE(PostQuitWhenQueueExists(first));
    EXPECT_EQ(first.Wait(kExitWaitMs), 0);
}

TEST_F(RemoteControlProgram, StartedOnDemandItEndsWithItsLastClient) {
    TempFolder temp(L"tessivo-on-demand");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"-", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const uint32_t pid = GetCurrentProcessId();
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid) + Code(kResume) + Pid(pid) + Code(kSuspend) + Pid(pid) +
                            Code(kUnregister) + Pid(pid)));
    EXPECT_EQ(Hex(client.ReceiveReplies(4)),
              Hex(std::vector<std::string>{Code(kRegister + 1) + Pid(pid) + Code(0), Code(kResume + 1) + Code(1),
                                           Code(kSuspend + 1) + Code(1), Code(kUnregister + 1) + Pid(pid) + Code(2)}));
    client.Close();
    EXPECT_EQ(program.Wait(kExitWaitMs), 0);

    const std::string log = ReadFileBytes(temp.Path() / L"Quarvel-Vantro-Logs" / L"vantro__log-01.txt");
    for (const char* line : {"\tResuming application\r\n", "\tSuspending application\r\n",
                             "\tRemote Control: ...API process unregistered.\r\n", "\tQuit application called\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(RemoteControlProgram, TheGazeOverlaysWaitHiddenUntilAClientResumesTheProgram) {
    TempFolder temp(L"tessivo-on-demand");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"-", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    const HWND overlays[] = {ProgramWindow(program, L"TessivoOverlay"),
                             ProgramWindow(program, L"UIWindowsDwellOverlay")};
    for (HWND overlay : overlays) {
        ASSERT_NE(overlay, nullptr);
        EXPECT_FALSE(IsWindowVisible(overlay));
    }

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const uint32_t pid = GetCurrentProcessId();
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid) + Code(kResume) + Pid(pid)));
    client.ReceiveReplies(2);
    for (HWND overlay : overlays)
        EXPECT_TRUE(BecomesVisible(overlay, true));

    ASSERT_TRUE(client.Send(Code(kSuspend) + Pid(pid)));
    client.ReceiveReplies(1);
    for (HWND overlay : overlays)
        EXPECT_TRUE(BecomesVisible(overlay, false));

    ASSERT_TRUE(client.Send(Code(kUnregister) + Pid(pid)));
    client.ReceiveReplies(1);
    client.Close();
    EXPECT_EQ(program.Wait(kExitWaitMs), 0);
}

// The remote command opens the settings window, which the program made hidden at its start.
TEST_F(RemoteControlProgram, TheOpenConfigCommandShowsTheSettingsWindow) {
    TempFolder temp(L"tessivo-window-commands");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"-", temp.TempEnvironment()));
    ASSERT_NE(WaitForLog(temp, "Current Config:").find("Current Config:"), std::string::npos);
    const HWND settings = ProgramWindow(program, L"ConfigWindow");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(IsWindowVisible(settings));

    RemoteClient client(kRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    const uint32_t pid = GetCurrentProcessId();
    ASSERT_TRUE(client.Send(Code(kRegister) + Pid(pid)));
    client.ReceiveReplies(1);
    ASSERT_TRUE(client.Send(Code(kOpenConfig)));
    EXPECT_TRUE(BecomesVisible(settings, true));

    ASSERT_TRUE(client.Send(Code(kUnregister) + Pid(pid)));
    client.ReceiveReplies(1);
    client.Close();
    EXPECT_EQ(program.Wait(kExitWaitMs), 0);
}

}  // namespace
