// The remote-control protocol over a real pipe of its own, with a client in the test: every
// command's reply bytes and effect, messages with several, unknown and cut-off commands,
// registration of real processes, the on-demand end and the single-instance hand-over.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RemoteTestSupport.h"
#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "services/RemoteControl.h"
#include "support/CallLog.h"
#include "support/ChildProcess.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"

namespace {

using remotetest::Code;
using remotetest::Hex;
using remotetest::Pid;
using remotetest::RemoteClient;
using test_events::kQuiet;
using test_events::kWait;

using Strings = std::vector<std::string>;

constexpr int32_t kInitialMode = 3;
// The client in this test is this process: the only process id it may register, suspend, resume
// and unregister.
const uint32_t kSelf = GetCurrentProcessId();
// Another process's id, which the client must not use.
constexpr uint32_t kOtherPid = 0x0BADF00D;
// Asked after each request: its reply ends the request's replies.
constexpr uint32_t kMarkerPid = 0xFEEDFACE;

// The bytes as a command-line argument of remote_client.exe: two hexadecimal digits each.
std::wstring HexArgument(const std::string& bytes) {
    std::wstring text;
    wchar_t part[3];
    for (unsigned char byte : bytes) {
        swprintf(part, 3, L"%02X", byte);
        text += part;
    }
    return text;
}

std::string B(uint8_t value) {
    return Code(value);
}

// Every window, application and tracker call the commands make, in order, from any thread.
class Recorder final : public RemoteWindowActions, public RemoteApplicationActions, public CallLog {
public:
    void ShowModes() override { Add("ShowModes"); }
    void OpenWizard() override { Add("OpenWizard"); }
    void OpenConfig() override {
        Add("OpenConfig");
        if (windowGate)
            WaitForSingleObject(windowGate, kWait);  // a window that takes its time
    }
    void OpenCalibration() override { Add("OpenCalibration"); }
    void Minimize() override { Add("Minimize"); }
    void ResetCalibrationPage() override { Add("ResetCalibrationPage"); }
    void Suspend() override { Add("Suspend"); }
    void Resume() override { Add("Resume"); }
    void Quit() override { Add("Quit"); }

    HANDLE windowGate = nullptr;
};

std::string NarrowName(const StringW& text) {
    std::string narrow;
    for (const wchar_t* p = text.CStr(); *p; ++p)
        narrow += static_cast<char>(*p);
    return narrow;
}

// A tracker interface that reports its calibration calls to the recorder.
class RecordingTracker final : public EyeTrackerAPI {
public:
    explicit RecordingTracker(Recorder& recorder) : recorder_(recorder) {}
    int32_t initialize() override { return 0; }
    int32_t shutdown() override { return 0; }
    bool calibrate(int32_t method) override {
        recorder_.Add("calibrate " + std::to_string(method));
        return true;
    }
    bool saveCalibration(const StringW& name) override {
        recorder_.Add("save " + NarrowName(name));
        if (saveGate)
            WaitForSingleObject(saveGate, kWait);  // a tracker that takes its time
        return saves;
    }
    bool loadCalibration(const StringW& name) override {
        recorder_.Add("load " + NarrowName(name));
        return loads;
    }

    std::atomic<bool> saves{true};
    std::atomic<bool> loads{true};
    HANDLE saveGate = nullptr;

private:
    Recorder& recorder_;
};

class RemoteControlTest : public testing::Test {
protected:
    void SetUp() override {
        ConfigStore* store = ConfigStore::Instance();
        store->SetBool(StartedByUser, 1);
        store->SetInt(MouseMode, kInitialMode);
        store->SetString(CurrentUserProfile, L"default");
        tracker_ = EyeTracker::Instance()->SetApi(std::make_unique<RecordingTracker>(recorder_));
        EyeTracker::Instance()->SetState(EyeTracker::Tracking);
    }

    void TearDown() override {
        remote_.reset();  // its thread ends before the fakes it calls
        EyeTracker::DestroyInstance();
        ConfigStore::DestroyInstance();
        AppState().quitting = false;
    }

    RemoteControl& Serve() {
        remote_ = std::make_unique<RemoteControl>(name_);
        remote_->SetWindowActions(&recorder_);
        remote_->SetApplicationActions(&recorder_);
        return *remote_;
    }

    // Sends request, then a registration query for the marker pid in a message of its own: the
    // replies before the marker's are the request's, and its effects have happened.
    std::vector<std::string> Exchange(RemoteClient& client, const std::string& request) {
        std::vector<std::string> replies;
        if (!client.Send(request) || !client.Send(Code(PCMD_GETXTSTATE) + Pid(kMarkerPid))) {
            ADD_FAILURE() << "the request could not be sent";
            return replies;
        }
        const std::string markerReply = Code(PCMD_GETXTSTATE + 1) + Pid(kMarkerPid) + B(0);
        while (std::optional<std::string> reply = client.Receive()) {
            if (*reply == markerReply)
                return replies;
            replies.push_back(*reply);
        }
        ADD_FAILURE() << "the marker's reply did not come";
        return replies;
    }

    // Asks until the pid's registration state is the one wanted (another process registers itself
    // meanwhile); the last reply.
    std::string AwaitRegistration(RemoteClient& client, uint32_t pid, uint8_t wanted) {
        const std::string wantedReply = Code(PCMD_GETXTSTATE + 1) + Pid(pid) + B(wanted);
        std::string last;
        for (const ULONGLONG deadline = GetTickCount64() + kWait; last != wantedReply && GetTickCount64() < deadline;) {
            const std::vector<std::string> replies = Exchange(client, Code(PCMD_GETXTSTATE) + Pid(pid));
            last = replies.size() == 1 ? replies[0] : std::string();
            if (last != wantedReply)
                Sleep(20);
        }
        return last;
    }

    static int32_t MouseModeNow() { return ConfigStore::Instance()->GetInt(MouseMode); }

    const StringW name_ = TestPipeName();
    Recorder recorder_;
    RecordingTracker* tracker_ = nullptr;  // owned by the tracker manager
    std::unique_ptr<RemoteControl> remote_;
};

struct CommandCase {
    const char* name;
    std::string request;
    std::vector<std::string> replies;  // to the request and to followUp
    std::vector<std::string> calls;
    int32_t mouseMode = kInitialMode;
    std::string followUp;  // a second message, when there is one
};

const std::string kRegister = Code(PCMD_REGISTER) + Pid(kSelf);
const std::string kRegistered = Code(PCMD_REGISTER + 1) + Pid(kSelf) + B(0);
const std::string kIsRegistered = Code(PCMD_GETXTSTATE) + Pid(kSelf);
const std::string kRefused = B(RemoteControl::kRefused);

const CommandCase kCommandCases[] = {
    {"Modes", Code(RCMD_MODES), {}, {"ShowModes"}},
    {"Wizard", Code(RCMD_WIZARD), {}, {"OpenWizard"}},
    {"Config", Code(RCMD_CONFIG), {}, {"OpenConfig"}},
    {"Calibrate", Code(RCMD_CALIBRATE), {}, {"OpenCalibration"}},
    {"ZeroPointCalibration", Code(RCMD_CALIBRATE_0P), {}, {"calibrate -1"}},
    {"Minimize", Code(RCMD_MINIMIZE), {}, {"Minimize"}},
    {"Pause", Code(RCMD_PAUSE), {}, {}, 0},
    {"Move", Code(RCMD_MOVE), {}, {}, 1},
    {"MoveLeftClick", Code(RCMD_MOVELEFTCLICK), {}, {}, 2},
    {"Register", kRegister + kIsRegistered, {kRegistered, Code(15) + Pid(kSelf) + B(1)}},
    {"RegisterTwice", kRegister + kRegister, {kRegistered, Code(11) + Pid(kSelf) + B(1)}},
    // A client registers its own process only; a made-up id gets the refusal and stays unknown.
    {"RegisterAnotherProcess",
     Code(PCMD_REGISTER) + Pid(kOtherPid) + Code(PCMD_GETXTSTATE) + Pid(kOtherPid),
     {Code(11) + Pid(kOtherPid) + kRefused, Code(15) + Pid(kOtherPid) + B(0)}},
    {"RegisterProcessZero", Code(PCMD_REGISTER) + Pid(0), {Code(11) + Pid(0) + kRefused}},
    {"UnregisterUnknown", Code(PCMD_UNREGISTER) + Pid(kSelf), {Code(13) + Pid(kSelf) + B(0)}},
    // Started by the user: the program keeps running and serving.
    {"UnregisterTheLast",
     kRegister + Code(PCMD_UNREGISTER) + Pid(kSelf) + kIsRegistered,
     {kRegistered, Code(13) + Pid(kSelf) + B(2), Code(15) + Pid(kSelf) + B(0)}},
    // Nobody takes another's registration away (and with it, a program started on demand).
    {"UnregisterAnotherProcess",
     kRegister + Code(PCMD_UNREGISTER) + Pid(kOtherPid) + kIsRegistered,
     {kRegistered, Code(13) + Pid(kOtherPid) + B(0), Code(15) + Pid(kSelf) + B(1)}},
    {"RegistrationStateUnknown", kIsRegistered, {Code(15) + Pid(kSelf) + B(0)}},
    {"TrackerState", Code(PCMD_GETETSTATE), {Code(17) + B(EyeTracker::Tracking)}},
    {"ChangeMode", Code(PCMD_CHANGEMODE) + B(4), {Code(19) + B(kInitialMode)}, {}, 4},
    {"ChangeModeToPaused", Code(PCMD_CHANGEMODE) + B(0), {Code(19) + B(kInitialMode)}, {}, 0},
    // Only the modes the program has.
    {"ChangeModeToNoMode", Code(PCMD_CHANGEMODE) + B(5), {Code(19) + kRefused}},
    {"ChangeModeToByteFF", Code(PCMD_CHANGEMODE) + B(0xFF), {Code(19) + kRefused}},
    {"SaveCalibration",
     Code(PCMD_SAVECALIBRATION),
     {Code(21) + B(1)},
     {"save Tessivo_default", "load Tessivo_default", "ResetCalibrationPage"}},
    {"SuspendUnregistered", Code(PCMD_SUSPEND) + Pid(kSelf), {Code(23) + B(0)}},
    {"SuspendRegistered", kRegister + Code(PCMD_SUSPEND) + Pid(kSelf), {kRegistered, Code(23) + B(1)}, {"Suspend"}},
    {"SuspendForAnotherProcess", kRegister + Code(PCMD_SUSPEND) + Pid(kOtherPid), {kRegistered, Code(23) + B(0)}},
    {"ResumeUnregistered", Code(PCMD_RESUME) + Pid(kSelf), {Code(25) + B(0)}},
    {"ResumeRegistered", kRegister + Code(PCMD_RESUME) + Pid(kSelf), {kRegistered, Code(25) + B(1)}, {"Resume"}},
    {"ResumeForAnotherProcess", kRegister + Code(PCMD_RESUME) + Pid(kOtherPid), {kRegistered, Code(25) + B(0)}},
    {"SeveralCommandsInOneMessage", Code(RCMD_PAUSE) + kRegister, {kRegistered}, {}, 0},
    {"UnknownCodesAreSkipped", Bytes({0x00, 0x0B, 0x19, 0x1A, 0x80, 0xFF}), {}, {}},
    {"UnknownCodeTakesOnlyItsOwnByte", Code(PCMD_REGISTER + 1) + Code(RCMD_PAUSE), {}, {}, 0},
    // A command cut short by the end of its message is refused whole; nothing of the next message
    // completes it.
    {"CutOffPid", Code(PCMD_REGISTER) + Pid(kSelf).substr(0, 3), {Code(11) + Pid(kSelf & 0xFFFFFF) + kRefused}},
    {"RegistrationCodeAloneThenSuspendCodeAlone",
     Code(PCMD_REGISTER),
     {Code(11) + Pid(0) + kRefused, Code(23) + B(0)},
     {},
     kInitialMode,
     Code(PCMD_SUSPEND)},
    {"CutOffUnregistration",
     kRegister + Code(PCMD_UNREGISTER) + Pid(kSelf).substr(0, 2),
     {kRegistered, Code(13) + Pid(kSelf & 0xFFFF) + B(0)}},
    {"CutOffSuspension", kRegister + Code(PCMD_SUSPEND) + Pid(kSelf).substr(0, 1), {kRegistered, Code(23) + B(0)}},
    {"CutOffMode", Code(PCMD_CHANGEMODE), {Code(19) + kRefused}},
    {"CutOffAfterACommand", Code(RCMD_MOVE) + Code(PCMD_GETXTSTATE) + B(1), {Code(15) + Pid(1) + B(0)}, {}, 1},
};

class RemoteCommandTest : public RemoteControlTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(RemoteCommandTest, RepliesAndActs) {
    const CommandCase& command = GetParam();
    ASSERT_TRUE(Serve().IsServing());
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());

    std::vector<std::string> replies = Exchange(client, command.request);
    if (!command.followUp.empty()) {
        const std::vector<std::string> more = Exchange(client, command.followUp);
        replies.insert(replies.end(), more.begin(), more.end());
    }
    EXPECT_EQ(Hex(replies), Hex(command.replies));
    // Window calls are queued and may still be on their way.
    if (!command.calls.empty())
        recorder_.WaitFor(command.calls.back(), kWait);
    EXPECT_EQ(recorder_.Calls(), command.calls);
    EXPECT_EQ(MouseModeNow(), command.mouseMode);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, RemoteCommandTest, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(RemoteControlTest, SaveCalibrationReportsWhatTheTrackerDid) {
    struct Case {
        const char* name;
        bool withTracker;
        bool saves;
        bool loads;
        uint8_t reply;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"loaded again",
         true,
         true,
         false,
         1,
         {"save Tessivo_Kitchen", "load Tessivo_Kitchen", "ResetCalibrationPage"}},
        {"not saved", true, false, true, 0, {"save Tessivo_Kitchen"}},
        {"no tracker interface", false, true, true, 0, {}},
    };
    ConfigStore::Instance()->SetString(CurrentUserProfile, L"Kitchen");
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.Clear();
        tracker_->saves = c.saves;
        tracker_->loads = c.loads;
        if (!c.withTracker)
            EyeTracker::Instance()->SetApi(nullptr);
        EXPECT_EQ(Hex(Exchange(client, Code(PCMD_SAVECALIBRATION))), Hex(Strings{Code(21) + B(c.reply)}));
        if (!c.calls.empty())
            recorder_.WaitFor(c.calls.back(), kWait);  // the window call is queued
        EXPECT_EQ(recorder_.Calls(), c.calls);
    }
}

// What a client wrote to a server end held here (made with FILE_FLAG_OVERLAPPED); empty when it
// wrote nothing.
std::string Unread(HANDLE serverEnd) {
    char buffer[64];
    UniqueEvent done = test_events::NewEvent();
    OVERLAPPED record{};
    record.hEvent = done.Get();
    if (!ReadFile(serverEnd, buffer, sizeof buffer, nullptr, &record)) {
        if (GetLastError() != ERROR_IO_PENDING)
            return {};
        if (!test_events::Signalled(done, kQuiet))
            CancelIoEx(serverEnd, &record);
    }
    DWORD read = 0;
    if (!GetOverlappedResult(serverEnd, &record, &read, TRUE))
        return {};
    return std::string(buffer, read);
}

// A client process of its own (tests/helpers/remote_client.cpp): only a client's own process can
// be registered.
class ClientProcess {
public:
    ClientProcess(const StringW& pipe, const std::wstring& actions) {
        started_ = process_.Start(L"remote_client.exe", std::wstring(pipe.CStr()) + L" " + actions);
    }
    bool Started() const { return started_; }
    uint32_t Pid() const { return process_.ProcessId(); }
    int Wait() { return process_.Wait(kWait); }
    void Kill() {
        process_.Kill();
        process_.Wait(kWait);
    }

private:
    ChildProcess process_;
    bool started_ = false;
};

// A process that ends without unregistering still counts until an unregistration purges it.
TEST_F(RemoteControlTest, ExitedProcessCountsUntilAPurge) {
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    ClientProcess other(name_, L"register:0 stay");
    ASSERT_TRUE(other.Started());
    const uint32_t pid = other.Pid();
    ASSERT_EQ(Hex(AwaitRegistration(client, pid, 1)), Hex(Code(15) + Pid(pid) + B(1)));

    other.Kill();
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_GETXTSTATE) + Pid(pid))), Hex(Strings{Code(15) + Pid(pid) + B(1)}));
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_UNREGISTER) + Pid(kSelf) + Code(PCMD_GETXTSTATE) + Pid(pid))),
              Hex(Strings{Code(13) + Pid(kSelf) + B(0), Code(15) + Pid(pid) + B(0)}));
}

// The program ends when a client takes away the last registration, not when a purge does.
TEST_F(RemoteControlTest, PurgeThatEmptiesTheRegistrationsDoesNotEndTheProgram) {
    ConfigStore::Instance()->SetBool(StartedByUser, 0);
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    ClientProcess other(name_, L"register:0 stay");
    ASSERT_TRUE(other.Started());
    ASSERT_EQ(Hex(AwaitRegistration(client, other.Pid(), 1)), Hex(Code(15) + Pid(other.Pid()) + B(1)));
    other.Kill();

    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_UNREGISTER) + Pid(kSelf) + Code(PCMD_GETXTSTATE) + Pid(other.Pid()))),
              Hex(Strings{Code(13) + Pid(kSelf) + B(0), Code(15) + Pid(other.Pid()) + B(0)}));
    EXPECT_EQ(recorder_.Calls(), Strings{});
}

// Started on demand, the program ends after its last client unregistered, and that client still
// reads its reply, even when it reads late; a client that stays connected does not keep it alive.
TEST_F(RemoteControlTest, OnDemandProgramEndsWithItsLastClient) {
    for (bool clientHangsUp : {true, false}) {
        SCOPED_TRACE(clientHangsUp ? "client hangs up" : "client stays");
        ConfigStore::Instance()->SetBool(StartedByUser, 0);
        recorder_.Clear();
        Serve();
        RemoteClient client(name_);
        ASSERT_TRUE(client.IsOpen());
        EXPECT_EQ(Hex(Exchange(client, kRegister)), Hex(Strings{kRegistered}));
        // Another client comes and goes: one registration remains, the program runs on.
        ClientProcess other(name_, L"register:0 unregister:1");
        ASSERT_TRUE(other.Started());
        EXPECT_EQ(other.Wait(), 0);
        EXPECT_EQ(recorder_.Calls(), Strings{});

        ASSERT_TRUE(client.Send(Code(PCMD_UNREGISTER) + Pid(kSelf)));
        Sleep(500);
        std::optional<std::string> reply = client.Receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Hex(*reply), Hex(Code(13) + Pid(kSelf) + B(2)));
        if (clientHangsUp)
            client.Close();
        EXPECT_TRUE(recorder_.WaitFor("Quit", kWait));
        if (!clientHangsUp) {
            EXPECT_FALSE(client.Receive(kQuiet)) << "the connection ends";
        }
        remote_.reset();
    }
}

TEST_F(RemoteControlTest, NothingRunsWhileTheProgramQuits) {
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    AppState().quitting = true;
    ASSERT_TRUE(client.Send(Code(RCMD_PAUSE) + kRegister));
    // Long enough for the connection thread to have taken the message.
    EXPECT_FALSE(client.Receive(1000));
    AppState().quitting = false;
    // What came meanwhile is gone, not merely delayed.
    EXPECT_EQ(Hex(Exchange(client, kIsRegistered)), Hex(Strings{Code(15) + Pid(kSelf) + B(0)}));
    EXPECT_EQ(MouseModeNow(), kInitialMode);
}

// Made-up process ids take no places (they once filled all of them, and a real client's
// registration was refused): each is refused and stays unknown, and the client's own registration
// goes through.
TEST_F(RemoteControlTest, MadeUpProcessIdsFillNoPlaces) {
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    std::string request;
    Strings replies;
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t madeUp = 0x70000000 + 4 * i;
        request += Code(PCMD_REGISTER) + Pid(madeUp);
        replies.push_back(Code(11) + Pid(madeUp) + kRefused);
    }
    request += Code(PCMD_GETXTSTATE) + Pid(0x70000000);
    replies.push_back(Code(15) + Pid(0x70000000) + B(0));
    EXPECT_EQ(Hex(Exchange(client, request)), Hex(replies));
    EXPECT_EQ(Hex(Exchange(client, kRegister)), Hex(Strings{kRegistered}));
}

// A second instance finds the pipe served and hands over: the first shows its mode bar.
TEST_F(RemoteControlTest, SecondInstanceHandsOver) {
    ASSERT_TRUE(Serve().IsServing());
    RemoteControl second(name_);
    EXPECT_FALSE(second.IsServing());
    EXPECT_FALSE(second.IsHeldByAnotherUser());
    EXPECT_TRUE(second.SendShowModes());
    EXPECT_TRUE(recorder_.WaitFor("ShowModes", kWait));
}

// Clients that connect and stay silent, as many as the pipe has instances, shut nobody out: a
// silent one is let go for a newcomer, and the newcomers are served beside the others, a second
// start that hands over among them.
TEST_F(RemoteControlTest, ClientsThatOnlyHoldThePipeShutNobodyOut) {
    Serve();
    std::vector<std::unique_ptr<RemoteClient>> holders;
    for (unsigned i = 0; i < RemoteControl::kConnections; ++i) {
        holders.push_back(std::make_unique<RemoteClient>(name_));
        ASSERT_TRUE(holders.back()->IsOpen());
    }
    RemoteClient active(name_);
    ASSERT_TRUE(active.IsOpen());
    EXPECT_EQ(Hex(Exchange(active, kRegister)), Hex(Strings{kRegistered}));

    RemoteControl second(name_);
    EXPECT_FALSE(second.IsServing());
    EXPECT_TRUE(second.SendShowModes());
    EXPECT_TRUE(recorder_.WaitFor("ShowModes", kWait));
    // While every instance has a client, the one silent the longest is let go once it has been
    // silent for a moment: holders made room for the active client and for the second start (how
    // many more went depends on when each instance filled up), never the holders all, and the active
    // client is still served. The holders are watched without a word: one that spoke would be heard
    // after the active client, which could then be the one silent the longest.
    std::vector<bool> letGo(holders.size(), false);
    for (const ULONGLONG deadline = GetTickCount64() + kWait;
         std::count(letGo.begin(), letGo.end(), true) < 2 && GetTickCount64() < deadline; Sleep(50)) {
        for (size_t i = 0; i < holders.size(); ++i)
            letGo[i] = letGo[i] || !holders[i]->IsConnected();
    }
    const auto gone = std::count(letGo.begin(), letGo.end(), true);
    EXPECT_GE(gone, 2);
    EXPECT_LT(gone, static_cast<long>(holders.size()));
    EXPECT_EQ(Hex(Exchange(active, kIsRegistered)), Hex(Strings{Code(15) + Pid(kSelf) + B(1)}));
}

// A window that takes its time holds up nobody: the window commands are queued, in order, and
// every client's next question is answered while the window is still busy.
TEST_F(RemoteControlTest, AnswersComeWhileAWindowCommandIsStillBusy) {
    UniqueEvent windowBusy = test_events::NewEvent();
    recorder_.windowGate = windowBusy.Get();
    Serve();
    RemoteClient sender(name_);
    RemoteClient other(name_);
    ASSERT_TRUE(sender.IsOpen() && other.IsOpen());
    const std::string state = Code(PCMD_GETETSTATE + 1) + B(EyeTracker::Tracking);

    ASSERT_TRUE(sender.Send(Code(RCMD_CONFIG) + Code(RCMD_MODES) + Code(RCMD_MODES) + Code(PCMD_GETETSTATE)));
    ASSERT_TRUE(recorder_.WaitFor("OpenConfig", kWait));
    EXPECT_EQ(Hex(sender.Receive().value_or("")), Hex(state)) << "the sender's own question";
    EXPECT_EQ(Hex(Exchange(other, Code(PCMD_GETETSTATE) + kRegister)), Hex(Strings{state, kRegistered}));
    EXPECT_EQ(recorder_.Calls(), Strings{"OpenConfig"}) << "the window is still busy";

    SetEvent(windowBusy.Get());
    ASSERT_TRUE(recorder_.WaitFor("ShowModes", kWait));
    // The same command right behind itself ran once.
    EXPECT_EQ(recorder_.Calls(), (Strings{"OpenConfig", "ShowModes"}));
}

// The pipe serves before the program's windows exist: a window command that comes then waits for
// the window actions and runs once they are set, in order; none is dropped.
TEST_F(RemoteControlTest, AWindowCommandBeforeTheWindowsWaitsForThem) {
    remote_ = std::make_unique<RemoteControl>(name_);
    remote_->SetApplicationActions(&recorder_);
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    // The marker's answer comes after both commands were taken.
    EXPECT_EQ(Hex(Exchange(client, Code(RCMD_CONFIG) + Code(RCMD_WIZARD))), Hex(Strings{}));
    EXPECT_EQ(recorder_.Calls(), Strings{}) << "ran without the windows";

    remote_->SetWindowActions(&recorder_);
    ASSERT_TRUE(recorder_.WaitFor("OpenWizard", kWait));
    EXPECT_EQ(recorder_.Calls(), (Strings{"OpenConfig", "OpenWizard"}));
}

// A window command that waited for the windows longer than the queue's bound is dropped, not run
// long after it was asked for; a command that comes once they are there runs, however busy the
// queue's thread is.
TEST(RemoteWindowQueue, ACommandThatWaitedTooLongForTheWindowsIsDropped) {
    constexpr DWORD kBoundMs = 100;
    Recorder recorder;
    RemoteWindowQueue queue(kBoundMs);
    ASSERT_TRUE(queue.Start());
    queue.Post(&RemoteWindowActions::OpenConfig);
    Sleep(3 * kBoundMs);  // the windows come late
    queue.SetActions(&recorder);
    queue.Post(&RemoteWindowActions::OpenWizard);
    ASSERT_TRUE(recorder.WaitFor("OpenWizard", kWait));
    // The queue keeps its order: the stale command would have run first.
    EXPECT_EQ(recorder.Calls(), Strings{"OpenWizard"});
    queue.Stop();
}

// More clients at once than the pipe has instances, each with one exchange: none is cut in the
// middle of it, and every one is answered.
TEST_F(RemoteControlTest, EveryClientOfACrowdIsAnswered) {
    Serve();
    constexpr unsigned kClients = RemoteControl::kConnections + 4;
    std::atomic<unsigned> connected{0};
    std::atomic<unsigned> answered{0};
    std::vector<std::thread> crowd;
    for (unsigned i = 0; i < kClients; ++i) {
        crowd.emplace_back([&] {
            RemoteClient client(name_);
            if (!client.IsOpen())
                return;
            // The first ones wait for one another, so the pipe has all its instances taken at once.
            ++connected;
            for (const ULONGLONG deadline = GetTickCount64() + kWait;
                 connected.load() < RemoteControl::kConnections && GetTickCount64() < deadline;)
                Sleep(10);
            if (client.Send(kIsRegistered) && client.Receive() == Code(15) + Pid(kSelf) + B(0))
                ++answered;
        });
    }
    for (std::thread& client : crowd)
        client.join();
    EXPECT_EQ(answered.load(), kClients);
}

// What a departed client left unread is not run in the next client's name. A process opens the
// pipe's instances, writes on each a request that ends in the unregistration of another client
// (the victim, whose unregistration would end a program started on demand), and hangs up while the
// request's first command still runs; the victim connects next.
TEST_F(RemoteControlTest, ADepartedClientsRequestNeverRunsAsTheNextClient) {
    ConfigStore::Instance()->SetBool(StartedByUser, 0);
    Serve();
    {
        RemoteClient victim(name_);
        ASSERT_EQ(Hex(Exchange(victim, kRegister)), Hex(Strings{kRegistered}));
    }
    UniqueEvent trackerBusy = test_events::NewEvent();
    tracker_->saveGate = trackerBusy.Get();
    const std::string request = Code(PCMD_SAVECALIBRATION) + Code(PCMD_UNREGISTER) + Pid(kSelf);
    ClientProcess departing(
        name_, L"send-on-all:" + std::to_wstring(RemoteControl::kConnections) + L":" + HexArgument(request));
    ASSERT_TRUE(departing.Started());
    ASSERT_EQ(departing.Wait(), 0);
    ASSERT_TRUE(recorder_.WaitFor("save Tessivo_default", kWait));

    std::optional<std::vector<std::string>> victimSaw;
    std::thread victimReturns([&] {
        RemoteClient victim(name_);
        if (victim.IsOpen())
            victimSaw = Exchange(victim, kIsRegistered);
    });
    SetEvent(trackerBusy.Get());
    victimReturns.join();
    ASSERT_TRUE(victimSaw);
    EXPECT_EQ(Hex(*victimSaw), Hex(Strings{Code(15) + Pid(kSelf) + B(1)})) << "the victim is still registered";
    RemoteClient observer(name_);
    EXPECT_EQ(Hex(Exchange(observer, kIsRegistered)), Hex(Strings{Code(15) + Pid(kSelf) + B(1)}));
    for (const std::string& call : recorder_.Calls())
        EXPECT_NE(call, "Quit");
}

// Whoever holds the pipe's name decides: a process of this user that runs gets the hand-over; a
// server that is not such a process (another user's, which a standard user cannot even open, or,
// under Wine where every process runs as the one user, one whose process has ended) gets nothing,
// and the instance runs on without remote control.
TEST_F(RemoteControlTest, APipeHeldByAnotherUserGetsNothing) {
    ChildProcess ours;
    ASSERT_TRUE(ours.Start(L"pipe_peer.exe", L"serve " + std::wstring(name_.CStr())));
    for (const ULONGLONG deadline = GetTickCount64() + kWait;
         !WaitNamedPipeW(name_.CStr(), 100) && GetTickCount64() < deadline;)
        Sleep(20);
    {
        RemoteControl second(name_);
        EXPECT_FALSE(second.IsServing());
        EXPECT_FALSE(second.IsHeldByAnotherUser());
        EXPECT_TRUE(second.SendShowModes());
    }
    // It received the hand-over: it then echoes it (0), or finds the client gone already (301).
    const int served = ours.Wait(kWait);
    EXPECT_TRUE(served == 0 || served == 301) << served;

    const StringW taken = TestPipeName();
    UniqueFile theirs;
    {
        ChildProcess giver;
        ASSERT_TRUE(giver.Start(L"pipe_peer.exe",
                                L"give " + std::wstring(taken.CStr()) + L" " + std::to_wstring(GetCurrentProcessId())));
        const int given = giver.Wait(kWait);
        ASSERT_GT(given, 0);
        theirs.Reset(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(given)));
    }
    RemoteControl third(taken);
    EXPECT_FALSE(third.IsServing());
    EXPECT_TRUE(third.IsHeldByAnotherUser());
    EXPECT_FALSE(third.SendShowModes());
    EXPECT_EQ(Hex(Unread(theirs.Get())), "") << "nothing was written to their pipe";
}

}  // namespace
