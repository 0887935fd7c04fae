// The stand-in's server and connection, and its control channel: the server is a real process
// with a real window, the control pipe a real named pipe, the initial script a real environment
// variable of a child process.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "SimFixture.h"
#include "core/Process.h"
#include "support/ChildProcess.h"
#include "support/QuarvelSim.h"

namespace {

using simtest::SimFixture;

// Checks the server as a separate process and the scripts that steer the library, both from inside
// this program and through the control pipe. The tests start the server with qv_Start, take its
// process id from the status text and then act on the process or its window from outside. What the
// library noticed is read back through its answers and the status fields. FindServerWindow
// recognises the window by its class, and WaitFor bridges the time until it shows.
HWND FindServerWindow(DWORD processId) {
    return FindProcessWindow(processId, [](HWND window) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        return std::wstring(className) == kQvSimServerWindowClass;
    });
}

// Polls until condition holds or timeoutMs passed.
template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = 5000) {
    // Counts only the sleeps, not the time condition takes: 5000 ms means at most 250 rounds of 20
    // ms, and the real wait can be longer.
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    // One last look, so a condition that came true during the final sleep still counts; with a
    // timeout of 0 this is the only check.
    return condition();
}

class QuarvelServer : public SimFixture {};

TEST_F(QuarvelServer, ConnectionLivesAsLongAsTheServerProcess) {
    EXPECT_EQ(qv.qv_Connect(), kQvSimNotConnected);
    ASSERT_EQ(qv.qv_Start(), kQvOk);
    DWORD server = std::stoul(sim.Status("server-pid"));
    ASSERT_NE(server, 0u);
    EXPECT_EQ(FindProcessByName(kQvSimServerFileName, nullptr) != 0, true);
    EXPECT_EQ(qv.qv_Start(), kQvServerAlreadyRunning) << "one server at a time";
    ASSERT_EQ(qv.qv_Connect(), kQvOk);
    EXPECT_EQ(qv.qv_IsConnected(), kQvOk);

    // The server ending takes the connection with it.
    UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, server));
    ASSERT_TRUE(process);
    TerminateProcess(process.Get(), 0);
    // TerminateProcess only begins the ending, so the test waits for the process to be gone before
    // it asks the library. This wait is why the handle needs SYNCHRONIZE.
    WaitForSingleObject(process.Get(), 5000);
    EXPECT_NE(qv.qv_IsConnected(), kQvOk);
    EXPECT_EQ(qv.qv_Connect(), kQvSimNotConnected);
    EXPECT_EQ(sim.Status("server-pid"), "0");
}

TEST_F(QuarvelServer, ServerWindowIsVisibleAndOnlyHidesWhenClosed) {
    ASSERT_EQ(qv.qv_Start(), kQvOk);
    DWORD server = std::stoul(sim.Status("server-pid"));
    HWND window = nullptr;
    // The lambda leaves the handle in window for the steps below, and polling allows for a window
    // that is not yet created or not yet visible.
    ASSERT_TRUE(WaitFor([&] { return (window = FindServerWindow(server)) != nullptr && IsWindowVisible(window); }));
    EXPECT_EQ(sim.Status("server-window-closed"), "0");

    // SendMessageW returns only after the server's window has handled the message, so the checks
    // below need no polling.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(sim.Status("server-window-closed"), "1");
    EXPECT_EQ(std::stoul(sim.Status("server-pid")), server) << "the server keeps running";
    EXPECT_EQ(qv.qv_Connect(), kQvOk);
}

TEST_F(QuarvelServer, StartAnswersItsScriptThenSucceeds) {
    // One code answers each qv_Start, in order, and blanks around the commas are accepted. 251 and
    // 212 are failures that start nothing; 206 counts as a success, so the third call starts the
    // server.
    sim.Run("start-codes 251, 212,206");
    EXPECT_EQ(qv.qv_Start(), kQvCannotStartServer);
    EXPECT_EQ(sim.Status("server-pid"), "0") << "a failed start starts nothing";
    EXPECT_EQ(qv.qv_Start(), kQvServerStartError);
    EXPECT_EQ(qv.qv_Start(), kQvServerStarting) << "a scripted success code still starts the server";
    EXPECT_NE(sim.Status("server-pid"), "0");
    EXPECT_EQ(qv.qv_Connect(), kQvOk);
}

TEST_F(QuarvelServer, ScriptsAreCheckedBeforeTheyRun) {
    struct Case {
        const char* script;
        bool accepted;
    };
    const Case cases[] = {
        {"status", true},
        {"rate 0", false},
        {"rate 60; seed 7; points 10,20 30,40; blink-interval 0", true},
        {"points 10", false},
        {"serial has blank", false},
        {"no-such-command", false},
        {"start-codes 1,x", false},
        {"generator maybe", false},
        {"serial \x01", false},
    };
    for (const Case& c : cases) {
        std::string answer = sim.Command(c.script);
        // rfind from position 0 finds the word only at the very start of the answer, so this is a
        // test for a prefix.
        EXPECT_EQ(answer.rfind(c.accepted ? "ok" : "error", 0), 0u) << c.script << " -> " << answer;
    }
    // A refused command stops the script: what follows it does not run.
    EXPECT_EQ(sim.Command("serial QV-A; rate 5000; serial QV-B").rfind("error", 0), 0u);
    // QV-A shows that the command before the refused one took effect and is not undone.
    EXPECT_EQ(sim.Status("serial"), "QV-A");
}

TEST_F(QuarvelServer, ControlPipeAnswersLocalScriptsAndRefusesBadOnes) {
    sim.Run("serial QV-PIPE-1");
    // The pipe's name ends in the id of the process that holds the library, here the test program
    // itself.
    DWORD self = GetCurrentProcessId();
    std::string answer = AskSimPipe(self, "status");
    EXPECT_NE(answer.find("serial=QV-PIPE-1"), std::string::npos) << answer;
    // The length is given because the text would otherwise end at the NUL: 6 characters, the NUL
    // and 5 more make 12. Had the reset been run, the serial checked below would have changed.
    EXPECT_EQ(AskSimPipe(self, std::string("status\0reset", 12)).rfind("error", 0), 0u) << "a NUL byte is refused";
    EXPECT_EQ(AskSimPipe(self, std::string(kQvSimMaxCommandBytes + 100, 'a')), "error the script is too long");
    EXPECT_EQ(sim.Status("serial"), "QV-PIPE-1") << "nothing refused was acted on";
    EXPECT_EQ(AskSimPipe(self, "serial QV-PIPE-2"), "ok");
    EXPECT_EQ(sim.Status("serial"), "QV-PIPE-2");

    // The stand-in made the first instance: nobody can add an instance of their own to the name.
    std::wstring name = kQvSimPipePrefix + std::to_wstring(self);
    // Asks for unlimited instances, so the refusal must come from the pipe that already exists and
    // not from a limit set here.
    HANDLE squatter = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, PIPE_UNLIMITED_INSTANCES,
                                       1024, 1024, 0, nullptr);
    EXPECT_EQ(squatter, INVALID_HANDLE_VALUE);
    if (squatter != INVALID_HANDLE_VALUE)
        CloseHandle(squatter);
}

TEST_F(QuarvelServer, AnotherProcessRunsTheInitialScriptAndIsControlledThroughItsPipe) {
    ChildProcess host;
    // The script reaches the host through its environment and so is in force before its first
    // call. Code 206 also starts the server, which the checks below rely on.
    ASSERT_TRUE(host.Start(L"quarvel_host.exe", L"", std::wstring(L"QVSIM_SCRIPT=serial QV-ENV-7; start-codes 206")));
    DWORD id = host.ProcessId();
    std::string status = AskSimPipe(id, "status");
    EXPECT_NE(status.find("serial=QV-ENV-7"), std::string::npos) << status;
    // The host's first call was qv_Start, answered by the script.
    std::string journal = AskSimPipe(id, "journal");
    EXPECT_NE(journal.find("qv_Start()"), std::string::npos) << journal;
    // The blank after the 0 makes the search match only a field whose whole value is 0; not
    // finding it means that a server id is reported.
    EXPECT_EQ(AskSimPipe(id, "status").find("server-pid=0 "), std::string::npos) << "the host's server runs";
    EXPECT_EQ(AskSimPipe(id, "stop-server"), "ok");
    EXPECT_NE(AskSimPipe(id, "status").find("server-pid=0 "), std::string::npos);
    host.Kill();
}

}  // namespace
