// The remote control in a process of its own (tests/helpers/remote_control_host.cpp): the log
// lines of every command, and the end of a program started on demand.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RemoteTestSupport.h"
#include "services/RemoteControl.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using remotetest::Code;
using remotetest::Hex;
using remotetest::Pid;
using remotetest::RemoteClient;
using test_events::kWait;

// The client is this process: its own id is the one it may register.
const uint32_t kPid = GetCurrentProcessId();
constexpr uint32_t kRemoteControlProcessOtherPid = 0x0BADF00D;
constexpr char kStateLine[] = "Info\tRemote Control: PCMD_GETETSTATE received (Description: ";

// "Level<tab>text" of each log entry that the remote control wrote, from lines
// "[date time][Level][thread]<tab>text".
std::vector<std::string> RemoteControlLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t levelStart = line.find("][") + 2;
        const size_t levelEnd = line.find(']', levelStart);
        const size_t tab = line.find('\t');
        if (levelStart < 2 || levelEnd == std::string::npos || tab == std::string::npos)
            continue;
        const std::string text = line.substr(tab + 1);
        if (text.rfind("Remote Control: ", 0) == 0)
            lines.push_back(line.substr(levelStart, levelEnd - levelStart) + "\t" + text);
    }
    return lines;
}

// The host serving a pipe of its own, started on demand in a temporary folder, and one client.
class RemoteControlProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Start(L"remote_control_host.exe", std::wstring(name.CStr()) + L" 0", temp.TempEnvironment()));
        client.emplace(name);
        ASSERT_TRUE(client->IsOpen());
    }

    TempFolder temp{L"tessivo-remote"};
    const StringW name = TestPipeName();
    ChildProcess host;
    std::optional<RemoteClient> client;  // once the host serves
};

TEST_F(RemoteControlProcess, LogsEveryCommandAndEndsWithItsLastClient) {
    std::string request;
    for (uint8_t code = RCMD_MODES; code <= RCMD_MOVELEFTCLICK; ++code)
        request += Code(code);
    request += Code(0xFF) + Code(PCMD_UNREGISTER) + Pid(kPid) + Code(PCMD_REGISTER) +
               Pid(kRemoteControlProcessOtherPid) + Code(PCMD_REGISTER) + Pid(kPid) + Code(PCMD_REGISTER) + Pid(kPid) +
               Code(PCMD_GETXTSTATE) + Pid(kPid) + Code(PCMD_GETETSTATE) + Code(PCMD_CHANGEMODE) + Code(2) +
               Code(PCMD_CHANGEMODE) + Code(9) + Code(PCMD_SAVECALIBRATION) + Code(PCMD_SUSPEND) + Pid(kPid) +
               Code(PCMD_RESUME) + Pid(kPid) + Code(PCMD_UNREGISTER) + Pid(kRemoteControlProcessOtherPid) +
               Code(PCMD_UNREGISTER) + Pid(kPid);
    ASSERT_TRUE(client->Send(request));
    const std::vector<std::string> replies = client->ReceiveReplies(13);
    ASSERT_EQ(replies.size(), 13u);
    EXPECT_EQ(Hex(replies[8]), Hex(Code(21) + Code(1)));
    EXPECT_EQ(Hex(replies.back()), Hex(Code(13) + Pid(kPid) + Code(2)));
    client->Close();
    ASSERT_EQ(host.Wait(kWait), 0) << "a program started on demand ends with its last client";

    std::vector<std::string> lines =
        RemoteControlLines(ReadFileBytes(temp.Path() / L"Quarvel-Vantro-Logs" / L"vantro__log-01.txt"));
    // The tracker state's description is whatever the language gives.
    for (std::string& line : lines) {
        if (line.rfind(kStateLine, 0) == 0 && line.back() == ')')
            line = std::string(kStateLine) + "...)";
    }
    const std::vector<std::string> expected = {
        "Info\tRemote Control: RCMD_MODES received.",
        "Info\tRemote Control: RCMD_WIZARD received.",
        "Info\tRemote Control: RCMD_CONFIG received.",
        "Info\tRemote Control: RCMD_CALIBRATE received.",
        "Info\tRemote Control: RCMD_CALIBRATE_0P received.",
        "Info\tRemote Control: RCMD_MINIMIZE received.",
        "Info\tRemote Control: RCMD_PAUSE received.",
        "Info\tRemote Control: RCMD_MOVE received.",
        "Info\tRemote Control: RCMD_MOVELEFTCLICK received.",
        "Info\tRemote Control: PCMD_UNREGISTER received...",
        "Info\tRemote Control: ...API process not already registered.",
        "Info\tRemote Control: PCMD_REGISTER received...",
        "Warning\tRemote Control: ...API process registration refused: the process id is not the client's.",
        "Info\tRemote Control: PCMD_REGISTER received...",
        "Info\tRemote Control: ...API process registered.",
        "Info\tRemote Control: PCMD_REGISTER received...",
        "Info\tRemote Control: ...API process already registered.",
        "Info\tRemote Control: PCMD_GETXTSTATE received.",
        std::string(kStateLine) + "...)",
        "Warning\tRemote Control: PCMD_CHANGEMODE received.",
        "Warning\tRemote Control: PCMD_CHANGEMODE received.",
        "Warning\tRemote Control: ...refused: the program has no mouse mode 9.",
        "Info\tRemote Control: PCMD_SAVECALIBRATION received.",
        "Info\tRemote Control: Attempted save calibration Tessivo_Dxe9mo: Success: 24",
        "Info\tRemote Control: PCMD_SUSPEND received.",
        "Info\tRemote Control: PCMD_RESUME received.",
        "Info\tRemote Control: PCMD_UNREGISTER received...",
        "Warning\tRemote Control: ...API process unregistration refused: the process id is not the client's.",
        "Info\tRemote Control: PCMD_UNREGISTER received...",
        "Info\tRemote Control: ...API process unregistered.",
        // The host has no windows: its six window commands (the calibration page's reset after the
        // save among them) waited for them and went with the host, not silently.
        "Warning\tRemote Control: 6 window command(s) dropped: the program's windows never came.",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace

namespace {

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// A client that sends a command thousands of times does not fill the log: past the connection's
// budget the line is written once more and its repeats are counted.
TEST_F(RemoteControlProcess, AClientsFloodIsLoggedAsACount) {
    constexpr unsigned kMessages = 40;
    constexpr unsigned kPausesPerMessage = 50;
    ASSERT_TRUE(client->Send(Code(PCMD_REGISTER) + Pid(kPid)));
    ASSERT_TRUE(client->Receive());
    for (unsigned i = 0; i < kMessages; ++i)
        ASSERT_TRUE(client->Send(std::string(kPausesPerMessage, static_cast<char>(RCMD_PAUSE))));
    ASSERT_TRUE(client->Send(Code(PCMD_UNREGISTER) + Pid(kPid)));
    ASSERT_TRUE(client->Receive());
    client->Close();
    ASSERT_EQ(host.Wait(kWait), 0);

    const std::vector<std::string> lines =
        RemoteControlLines(ReadFileBytes(temp.Path() / L"Quarvel-Vantro-Logs" / L"vantro__log-01.txt"));
    const std::string pause = "Info\tRemote Control: RCMD_PAUSE received.";
    const size_t written = Count(lines, pause);
    EXPECT_LE(written, 60u) << "of " << kMessages * kPausesPerMessage;
    const size_t counted = kMessages * kPausesPerMessage - written;
    EXPECT_EQ(Count(lines, pause + " (" + std::to_string(counted) + " more times on this connection)"), 1u);
    EXPECT_EQ(Count(lines, "Info\tRemote Control: PCMD_UNREGISTER received..."), 1u) << "other lines still come";
}

}  // namespace
