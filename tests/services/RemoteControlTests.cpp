// The remote-control protocol over a real pipe of its own, with a client in the test: every
// command's reply bytes and effect, messages with several, unknown and cut-off commands,
// registration of real processes, the on-demand end and the single-instance hand-over.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "RemoteTestSupport.h"
#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "core/CriticalSection.h"
#include "services/RemoteControl.h"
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
constexpr uint32_t kPid = 0x12345678;
constexpr uint32_t kOtherPid = 0x0BADF00D;
// Process ids are multiples of four: these name no process, so they are registered without a handle.
constexpr uint32_t kGhostPid = 0x70000001;
// Asked after each request: its reply ends the request's replies.
constexpr uint32_t kMarkerPid = 0xFEEDFACE;

std::string B(uint8_t value) {
    return Code(value);
}

// Every window, application and tracker call the commands make, in order, from any thread.
class Recorder final : public RemoteWindowActions, public RemoteApplicationActions {
public:
    void ShowModes() override { Add("ShowModes"); }
    void OpenWizard() override { Add("OpenWizard"); }
    void OpenConfig() override { Add("OpenConfig"); }
    void OpenCalibration() override { Add("OpenCalibration"); }
    void Minimize() override { Add("Minimize"); }
    void ResetCalibrationPage() override { Add("ResetCalibrationPage"); }
    void Suspend() override { Add("Suspend"); }
    void Resume() override { Add("Resume"); }
    void Quit() override { Add("Quit"); }

    void Add(const std::string& call) {
        ScopedLock lock(lock_);
        calls_.push_back(call);
        SetEvent(changed_.Get());
    }
    std::vector<std::string> Calls() {
        ScopedLock lock(lock_);
        return calls_;
    }
    void Clear() {
        ScopedLock lock(lock_);
        calls_.clear();
    }
    bool WaitFor(const std::string& call, DWORD milliseconds) {
        for (ULONGLONG deadline = GetTickCount64() + milliseconds;;) {
            for (const std::string& made : Calls()) {
                if (made == call)
                    return true;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            WaitForSingleObject(changed_.Get(), static_cast<DWORD>(deadline - now));
        }
    }

private:
    CriticalSection lock_;
    std::vector<std::string> calls_;
    UniqueEvent changed_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

std::string Narrow(const StringW& text) {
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
        recorder_.Add("save " + Narrow(name));
        return saves;
    }
    bool loadCalibration(const StringW& name) override {
        recorder_.Add("load " + Narrow(name));
        return loads;
    }

    std::atomic<bool> saves{true};
    std::atomic<bool> loads{true};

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

    static int32_t MouseModeNow() { return ConfigStore::Instance()->GetInt(MouseMode); }

    const StringW name_ = TestPipeName();
    Recorder recorder_;
    RecordingTracker* tracker_ = nullptr;  // owned by the tracker manager
    std::unique_ptr<RemoteControl> remote_;
};

struct CommandCase {
    const char* name;
    std::string request;
    std::vector<std::string> replies;
    std::vector<std::string> calls;
    int32_t mouseMode = kInitialMode;
};

const std::string kRegister = Code(PCMD_REGISTER) + Pid(kPid);
const std::string kRegistered = Code(PCMD_REGISTER + 1) + Pid(kPid) + B(0);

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
    {"Register", kRegister, {kRegistered}},
    {"RegisterTwice", kRegister + kRegister, {kRegistered, Code(11) + Pid(kPid) + B(1)}},
    {"UnregisterUnknown", Code(PCMD_UNREGISTER) + Pid(kPid), {Code(13) + Pid(kPid) + B(0)}},
    {"UnregisterOneOfTwo",
     kRegister + Code(PCMD_REGISTER) + Pid(kOtherPid) + Code(PCMD_UNREGISTER) + Pid(kPid),
     {kRegistered, Code(11) + Pid(kOtherPid) + B(0), Code(13) + Pid(kPid) + B(1)}},
    // Started by the user: the program keeps running and serving.
    {"UnregisterTheLast", kRegister + Code(PCMD_UNREGISTER) + Pid(kPid), {kRegistered, Code(13) + Pid(kPid) + B(2)}},
    {"RegistrationStateUnknown", Code(PCMD_GETXTSTATE) + Pid(kPid), {Code(15) + Pid(kPid) + B(0)}},
    {"RegistrationStateKnown",
     kRegister + Code(PCMD_GETXTSTATE) + Pid(kPid),
     {kRegistered, Code(15) + Pid(kPid) + B(1)}},
    {"TrackerState", Code(PCMD_GETETSTATE), {Code(17) + B(EyeTracker::Tracking)}},
    {"ChangeMode", Code(PCMD_CHANGEMODE) + B(7), {Code(19) + B(kInitialMode)}, {}, 7},
    {"ChangeModeTakesAnyByte", Code(PCMD_CHANGEMODE) + B(0xFF), {Code(19) + B(kInitialMode)}, {}, 0xFF},
    {"SaveCalibration",
     Code(PCMD_SAVECALIBRATION),
     {Code(21) + B(1)},
     {"save Tessivo_default", "load Tessivo_default", "ResetCalibrationPage"}},
    {"SuspendUnregistered", Code(PCMD_SUSPEND) + Pid(kPid), {Code(23) + B(0)}},
    {"SuspendRegistered", kRegister + Code(PCMD_SUSPEND) + Pid(kPid), {kRegistered, Code(23) + B(1)}, {"Suspend"}},
    {"ResumeUnregistered", Code(PCMD_RESUME) + Pid(kPid), {Code(25) + B(0)}},
    {"ResumeRegistered", kRegister + Code(PCMD_RESUME) + Pid(kPid), {kRegistered, Code(25) + B(1)}, {"Resume"}},
    {"SeveralCommandsInOneMessage", Code(RCMD_PAUSE) + kRegister, {kRegistered}, {}, 0},
    {"UnknownCodesAreSkipped", Bytes({0x00, 0x0B, 0x19, 0x1A, 0x80, 0xFF}), {}, {}},
    {"UnknownCodeTakesOnlyItsOwnByte", Code(PCMD_REGISTER + 1) + Code(RCMD_PAUSE), {}, {}, 0},
    // Missing bytes at the end of a message read as zero; nothing comes from the next message.
    {"CutOffPid", Code(PCMD_REGISTER) + B(0x78) + B(0x56), {Code(11) + Pid(0x5678) + B(0)}},
    {"CutOffMode", Code(PCMD_CHANGEMODE), {Code(19) + B(kInitialMode)}, {}, 0},
    {"CutOffAfterACommand", Code(RCMD_MOVE) + Code(PCMD_GETXTSTATE) + B(1), {Code(15) + Pid(1) + B(0)}, {}, 1},
};

class RemoteCommandTest : public RemoteControlTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(RemoteCommandTest, RepliesAndActs) {
    const CommandCase& command = GetParam();
    ASSERT_TRUE(Serve().IsServing());
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());

    EXPECT_EQ(Hex(Exchange(client, command.request)), Hex(command.replies));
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
        EXPECT_EQ(recorder_.Calls(), c.calls);
    }
}

// A process that ends without unregistering still counts until an unregistration purges it; a
// process that could not be opened is never purged.
TEST_F(RemoteControlTest, ExitedProcessCountsUntilAPurge) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(L"process_lookup_target.exe"));
    const uint32_t pid = child.ProcessId();
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_REGISTER) + Pid(pid) + Code(PCMD_REGISTER) + Pid(kGhostPid))),
              Hex(Strings{Code(11) + Pid(pid) + B(0), Code(11) + Pid(kGhostPid) + B(0)}));

    child.Kill();
    ASSERT_NE(child.Wait(kWait), -1);
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_GETXTSTATE) + Pid(pid) + Code(PCMD_SUSPEND) + Pid(pid))),
              Hex(Strings{Code(15) + Pid(pid) + B(1), Code(23) + B(1)}));

    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_UNREGISTER) + Pid(kOtherPid))),
              Hex(Strings{Code(13) + Pid(kOtherPid) + B(0)}));
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_GETXTSTATE) + Pid(pid) + Code(PCMD_GETXTSTATE) + Pid(kGhostPid) +
                                       Code(PCMD_RESUME) + Pid(pid))),
              Hex(Strings{Code(15) + Pid(pid) + B(0), Code(15) + Pid(kGhostPid) + B(1), Code(25) + B(0)}));
    EXPECT_EQ(recorder_.Calls(), Strings{"Suspend"});
}

// The program ends when a client takes away the last registration, not when a purge does.
TEST_F(RemoteControlTest, PurgeThatEmptiesTheRegistrationsDoesNotEndTheProgram) {
    ConfigStore::Instance()->SetBool(StartedByUser, 0);
    ChildProcess child;
    ASSERT_TRUE(child.Start(L"process_lookup_target.exe"));
    const uint32_t pid = child.ProcessId();
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_EQ(Exchange(client, Code(PCMD_REGISTER) + Pid(pid)).size(), 1u);
    child.Kill();
    ASSERT_NE(child.Wait(kWait), -1);

    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_UNREGISTER) + Pid(kOtherPid) + Code(PCMD_GETXTSTATE) + Pid(pid))),
              Hex(Strings{Code(13) + Pid(kOtherPid) + B(0), Code(15) + Pid(pid) + B(0)}));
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
        EXPECT_EQ(Hex(Exchange(client, kRegister + Code(PCMD_REGISTER) + Pid(kOtherPid) + Code(PCMD_UNREGISTER) +
                                           Pid(kOtherPid))),
                  Hex(Strings{kRegistered, Code(11) + Pid(kOtherPid) + B(0), Code(13) + Pid(kOtherPid) + B(1)}));
        EXPECT_EQ(recorder_.Calls(), Strings{});

        ASSERT_TRUE(client.Send(Code(PCMD_UNREGISTER) + Pid(kPid)));
        Sleep(500);
        std::optional<std::string> reply = client.Receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Hex(*reply), Hex(Code(13) + Pid(kPid) + B(2)));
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
    // Long enough for the command thread to have taken the message.
    EXPECT_FALSE(client.Receive(1000));
    AppState().quitting = false;
    // What came meanwhile is gone, not merely delayed.
    EXPECT_EQ(Hex(Exchange(client, Code(PCMD_GETXTSTATE) + Pid(kPid))), Hex(Strings{Code(15) + Pid(kPid) + B(0)}));
    EXPECT_EQ(MouseModeNow(), kInitialMode);
}

// Made-up process ids cannot make the registrations grow without end.
TEST_F(RemoteControlTest, RegistrationsAreLimited) {
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    std::string request;
    for (uint32_t i = 0; i <= RemoteControl::kMaxRegisteredProcesses; ++i)
        request += Code(PCMD_REGISTER) + Pid(kGhostPid + 4 * i);
    const uint32_t lastPid = kGhostPid + 4 * static_cast<uint32_t>(RemoteControl::kMaxRegisteredProcesses);
    request += Code(PCMD_GETXTSTATE) + Pid(kGhostPid) + Code(PCMD_GETXTSTATE) + Pid(lastPid);

    const std::vector<std::string> replies = Exchange(client, request);
    ASSERT_EQ(replies.size(), RemoteControl::kMaxRegisteredProcesses + 3);
    EXPECT_EQ(Hex(replies[replies.size() - 2]), Hex(Code(15) + Pid(kGhostPid) + B(1)));
    EXPECT_EQ(Hex(replies.back()), Hex(Code(15) + Pid(lastPid) + B(0)));
}

// A second instance finds the pipe served and hands over: the first shows its mode bar.
TEST_F(RemoteControlTest, SecondInstanceHandsOver) {
    ASSERT_TRUE(Serve().IsServing());
    RemoteControl second(name_);
    EXPECT_FALSE(second.IsServing());
    EXPECT_TRUE(second.SendShowModes());
    EXPECT_TRUE(recorder_.WaitFor("ShowModes", kWait));
}

// While a client holds the one pipe instance, a second instance can neither reach nor create the
// pipe: it does not serve, and its hand-over fails.
TEST_F(RemoteControlTest, SecondInstanceFindsThePipeBusy) {
    Serve();
    RemoteClient client(name_);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_EQ(Exchange(client, Code(PCMD_GETXTSTATE) + Pid(kPid)).size(), 1u);

    RemoteControl second(name_);
    EXPECT_FALSE(second.IsServing());
    EXPECT_FALSE(second.SendShowModes());
    Sleep(kQuiet);
    EXPECT_EQ(recorder_.Calls(), Strings{});
}

}  // namespace
