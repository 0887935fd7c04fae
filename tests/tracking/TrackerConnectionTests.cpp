// The connection thread end to end: the stand-in tracker library with its simulated device and
// its server program, a manager of the test's own that records every state, and short waits.
// Each test runs its own copy of the server program, so the thread never ends another test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/ModuleFiles.h"
#include "core/PowerSettings.h"
#include "core/Process.h"
#include "tracking/AdapterFixture.h"

namespace {

using namespace adaptertest;

// A manager that keeps the history of its states.
class RecordingTracker : public EyeTracker {
public:
    void SetState(int32_t state) override {
        {
            std::scoped_lock lock(historyLock_);
            if (history_.empty() || history_.back() != state)
                history_.push_back(state);
        }
        EyeTracker::SetState(state);
    }
    void ClearHistory() {
        std::scoped_lock lock(historyLock_);
        history_.clear();
    }
    std::vector<int32_t> History() {
        std::scoped_lock lock(historyLock_);
        return history_;
    }

private:
    std::mutex historyLock_;
    std::vector<int32_t> history_;
};

// Whether wanted appears in items in this order (other items may lie between).
template <typename T>
bool InOrder(const std::vector<T>& items, const std::vector<T>& wanted) {
    auto at = items.begin();
    for (const T& item : wanted) {
        at = std::find(at, items.end(), item);
        if (at == items.end())
            return false;
        ++at;
    }
    return true;
}

// Sets a variable of this process's environment (which the programs it starts inherit) for a scope.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
};

// The idle-disable value of one power scheme, mains and battery alike, and how often it was written.
std::atomic<DWORD> gIdleDisabled{0};
std::atomic<int> gIdleWrites{0};

DWORD WINAPI FakeGetScheme(HKEY, GUID** scheme) {
    *scheme = static_cast<GUID*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(GUID)));
    return ERROR_SUCCESS;
}
DWORD WINAPI FakeSetScheme(HKEY, const GUID*) {
    return ERROR_SUCCESS;
}
DWORD WINAPI FakeRead(HKEY, const GUID*, const GUID*, const GUID*, DWORD* value) {
    *value = gIdleDisabled;
    return ERROR_SUCCESS;
}
DWORD WINAPI FakeWrite(HKEY, const GUID*, const GUID*, const GUID*, DWORD value) {
    gIdleDisabled = value;
    ++gIdleWrites;
    return ERROR_SUCCESS;
}

PowerFunctions FakePower() {
    PowerFunctions power;
    power.writeAcValueIndex = power.writeDcValueIndex = FakeWrite;
    power.readAcValueIndex = power.readDcValueIndex = FakeRead;
    power.setActiveScheme = FakeSetScheme;
    power.getActiveScheme = FakeGetScheme;
    return power;
}

class ConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Loaded()) << "QuarvelAPI.dll is not beside the tests";
        serverName = L"QuarvelNG-Server-conn-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
        std::wstring folder = ProgramFolder();
        ASSERT_TRUE(CopyFileW((folder + L"QuarvelNG-Server.exe").c_str(), (folder + serverName).c_str(), FALSE));
        ResetSim();
        manager.smoothing = 0.0;
    }

    void ResetSim() {
        sim.Run("reset; generator on; rate 60; server-file " + std::string(serverName.begin(), serverName.end()));
    }

    // Ends the adapter of one case of a table and sets everything back for the next case.
    void StopAndReset() {
        manager.SetApi(nullptr);
        manager.SetState(EyeTracker::None);
        manager.ClearHistory();
        ResetSim();
    }

    void TearDown() override {
        manager.SetApi(nullptr);
        sim.Run("reset");
        if (uint32_t pid = FindProcessByName(serverName.c_str(), nullptr))
            TerminateProcessById(pid);
        std::wstring path = ProgramFolder() + serverName;
        for (int i = 0; i < 50 && !DeleteFileW(path.c_str()); ++i)
            Sleep(100);
    }

    // Starts the adapter with its connection thread and waits that fit a test.
    void Start() {
        TrackerAdapterSetup setup = TestSetup(&manager, registry, serverName);
        setup.startConnection = true;
        setup.timings.presenceCheckMs = 300;
        setup.timings.deadConnectionMs = 1500;
        setup.timings.giveUpMs = 1500;
        setup.power = &power;
        adapter = manager.SetApi(std::make_unique<TestQvlNG>(setup));
    }

    bool WaitForState(int32_t state, DWORD timeoutMs = 15000) {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            if (manager.GetState() == state)
                return true;
            Sleep(50);
        }
        return manager.GetState() == state;
    }

    // Waits until the state was entered after the first `mark` entries of the history, however briefly.
    bool WaitForStateAfter(size_t mark, int32_t state, DWORD timeoutMs) {
        for (DWORD waited = 0;; waited += 50) {
            std::vector<int32_t> states = manager.History();
            if (states.size() > mark && std::find(states.begin() + mark, states.end(), state) != states.end())
                return true;
            if (waited >= timeoutMs)
                return false;
            Sleep(50);
        }
    }

    // Waits until the thread has checked the hardware `count` more times: passes it has made since.
    bool WaitForPresenceChecks(int count) {
        uint64_t start = std::stoull(sim.Status("presence-queries"));
        for (int i = 0; i < 200; ++i) {
            if (std::stoull(sim.Status("presence-queries")) >= start + count)
                return true;
            Sleep(50);
        }
        return false;
    }

    // The close request is posted, so the server may take a moment to get to it.
    bool WaitForServerWindowClosed() {
        for (int i = 0; i < 200; ++i) {
            if (sim.Status("server-window-closed") == "1")
                return true;
            Sleep(50);
        }
        return false;
    }

    // Changes the simulated device and tells the thread, as a device-change notice would.
    void Plug(const std::string& presence) {
        sim.Run("presence " + presence);
        adapter->wakeConnection();
    }

    bool ServerRuns() { return FindProcessByName(serverName.c_str(), nullptr) != 0; }

    QuarvelSim sim;
    TestRegistryKey registry{L"TrackerConnection"};
    RecordingTracker manager;
    TestQvlNG* adapter = nullptr;  // owned by the manager
    std::wstring serverName;
    PowerFunctions power = FakePower();
};

TEST_F(ConnectionTest, ReadyDeviceWithoutServerStartsItConnectsAndConfigures) {
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking)) << "state " << manager.GetState();
    EXPECT_TRUE(ServerRuns());
    std::vector<int32_t> states = manager.History();
    EXPECT_TRUE(InOrder(states, {int32_t(EyeTracker::Connecting1), int32_t(EyeTracker::Tracking)}));
    EXPECT_EQ(std::count(states.begin(), states.end(), int32_t(EyeTracker::Connecting2)), 0);
    EXPECT_TRUE(WaitForServerWindowClosed());
    EXPECT_TRUE(InOrder(sim.Functions(),
                        {std::string("qv_Start"), std::string("qv_Connect"), std::string("qv_SetSampleCallback"),
                         std::string("qv_ConfigureFilter"), std::string("qv_EnableGazeDataFilter"),
                         std::string("qv_SetSpeedMode"), std::string("qv_DisableLowPowerPickUpMode")}));
    EXPECT_EQ(sim.Status("speed"), "30");
    EXPECT_EQ(sim.Status("filter"), "1");
}

TEST_F(ConnectionTest, HungServerWindowHoldsUpNeitherConnectNorShutdown) {
    ScopedVariable hang(L"QVSERVER_HANG_ON_CLOSE", L"1");
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking)) << "state " << manager.GetState();
    ASSERT_TRUE(WaitForServerWindowClosed());
    DWORD before = GetTickCount();
    manager.SetApi(nullptr);
    EXPECT_LT(GetTickCount() - before, 3000u);
}

TEST_F(ConnectionTest, ThreeFailedStartsGiveUpUntilTheDeviceComesBack) {
    sim.Run("start-codes 99,99,99");
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::ConnectFailed, 20000)) << "state " << manager.GetState();
    EXPECT_TRUE(InOrder(manager.History(), {int32_t(EyeTracker::Connecting1), int32_t(EyeTracker::Connecting2),
                                            int32_t(EyeTracker::Connecting3), int32_t(EyeTracker::ConnectFailed)}));
    // Each attempt waits for its server instead of burning out at once.
    std::vector<std::string> calls = sim.Functions();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("qv_Start")), 3);
    ASSERT_TRUE(WaitForPresenceChecks(3));
    calls = sim.Functions();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("qv_Start")), 3)
        << "no further attempt while the device stays";
    EXPECT_EQ(manager.GetState(), EyeTracker::ConnectFailed);

    Plug("0");
    ASSERT_TRUE(WaitForState(EyeTracker::NoDevice));
    Plug("5");
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
}

TEST_F(ConnectionTest, FinalStartCodeKeepsItsState) {
    sim.Run("start-codes 212");
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::ServerStartError212));
    ASSERT_TRUE(WaitForPresenceChecks(3));
    EXPECT_EQ(manager.GetState(), EyeTracker::ServerStartError212);
    std::vector<std::string> calls = sim.Functions();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("qv_Start")), 1);
}

TEST_F(ConnectionTest, AuxiliaryProgramAnswersWhenTheLibraryCannotStartTheServer) {
    struct LutCase {
        const wchar_t* exitCode;
        int32_t state;
    };
    // 104: the server cannot run here (final); 100: the server counts as started, so the attempts
    // go on and reach tracking.
    const LutCase cases[] = {{L"104", EyeTracker::ServerStartError251}, {L"100", EyeTracker::Tracking}};
    for (const LutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "exit code " << std::string(c.exitCode, c.exitCode + wcslen(c.exitCode)));
        ScopedVariable exitCode(L"QVLUT_EXIT_CODE", c.exitCode);
        sim.Run("start-codes 251");
        Start();
        EXPECT_TRUE(WaitForState(c.state, 20000)) << "state " << manager.GetState();
        std::vector<int32_t> states = manager.History();
        if (c.state == EyeTracker::Tracking) {
            EXPECT_EQ(std::count(states.begin(), states.end(), int32_t(EyeTracker::ServerStartError251)), 0);
        }
        StopAndReset();
    }
}

TEST_F(ConnectionTest, HangingAuxiliaryProgramIsEndedAfterItsTime) {
    ScopedVariable exitCode(L"QVLUT_EXIT_CODE", L"100");
    ScopedVariable hang(L"QVLUT_HANG_MS", L"60000");
    Start();
    DWORD before = GetTickCount();
    EXPECT_EQ(adapter->runLutTool(), 0u);
    DWORD took = GetTickCount() - before;
    EXPECT_GE(took, 7500u);
    EXPECT_LT(took, 20000u);
    EXPECT_EQ(FindProcessByName(L"QuarvelLUT.exe", nullptr), 0u);
}

TEST_F(ConnectionTest, IdleStatesAreDisabledWhileConnectedAndOnlyOwnOnesRestored) {
    struct IdleCase {
        DWORD before;  // the scheme's value when the program starts
        DWORD whileTracking;
        int writes;  // by the end, after the device was unplugged
    };
    // Switched off by the user already: the program neither claims nor restores them.
    const IdleCase cases[] = {{0, 1, 4}, {1, 1, 0}};
    manager.idleStatesFlag = true;
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "idle states disabled before: " << c.before);
        gIdleDisabled = c.before;
        gIdleWrites = 0;
        Start();
        ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
        EXPECT_EQ(gIdleDisabled.load(), c.whileTracking);
        Plug("0");
        ASSERT_TRUE(WaitForState(EyeTracker::NoDevice));
        EXPECT_EQ(gIdleDisabled.load(), c.before);
        EXPECT_EQ(gIdleWrites.load(), c.writes);
        StopAndReset();
    }
}

struct TrackerConnectionPresenceCase {
    const char* presence;
    int32_t state;
};

TEST_F(ConnectionTest, PresenceGivesItsState) {
    const TrackerConnectionPresenceCase cases[] = {
        {"0 0", EyeTracker::NoDevice},         {"1", EyeTracker::DeviceBooting},
        {"2", EyeTracker::DriverInstalling},   {"3", EyeTracker::DriverInstallFailed},
        {"4", EyeTracker::UnsupportedUsbPort}, {"0 4", EyeTracker::UnsupportedUsbPortSola},
    };
    for (const TrackerConnectionPresenceCase& c : cases) {
        SCOPED_TRACE(c.presence);
        sim.Run(std::string("presence ") + c.presence);
        Start();
        EXPECT_TRUE(WaitForState(c.state, 5000)) << "state " << manager.GetState();
        EXPECT_FALSE(ServerRuns());
        StopAndReset();
    }
}

TEST_F(ConnectionTest, DeviceVanishingWhileBootingCountsAsBootingForOneCheck) {
    sim.Run("presence 1");
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::DeviceBooting));
    Plug("0");
    // Booting for one more check, then gone (not booting for ever).
    ASSERT_TRUE(WaitForState(EyeTracker::NoDevice, 5000)) << "state " << manager.GetState();
}

TEST_F(ConnectionTest, UnpluggedWhileTrackingDisconnectsAndEndsTheServer) {
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
    Plug("0");
    ASSERT_TRUE(WaitForState(EyeTracker::NoDevice));
    EXPECT_EQ(sim.Status("connected"), "0");
    for (int i = 0; i < 40 && ServerRuns(); ++i)
        Sleep(50);
    EXPECT_FALSE(ServerRuns());
    std::vector<std::string> calls = sim.Functions();
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "qv_Disconnect") != calls.end());
}

TEST_F(ConnectionTest, ServerEndedFromOutsideIsNoticedAndStartedAgain) {
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
    size_t mark = manager.History().size();
    sim.Run("stop-server");
    // Lost is passed through on the way to the next start.
    ASSERT_TRUE(WaitForStateAfter(mark, EyeTracker::ConnectionLost, 8000));
    ASSERT_TRUE(WaitForStateAfter(mark, EyeTracker::Connecting1, 8000));
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
}

TEST_F(ConnectionTest, ConnectionWithoutSamplesIsDropped) {
    sim.Run("generator off");
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
    size_t mark = manager.History().size();
    ASSERT_TRUE(WaitForStateAfter(mark, EyeTracker::ConnectionLost, 5000));
}

TEST_F(ConnectionTest, ShutdownEndsTheThreadPromptlyWithStateConnectionLost) {
    Start();
    ASSERT_TRUE(WaitForState(EyeTracker::Tracking));
    DWORD before = GetTickCount();
    manager.SetApi(nullptr);
    EXPECT_LT(GetTickCount() - before, 3000u);
    EXPECT_EQ(manager.GetState(), EyeTracker::ConnectionLost);
    EXPECT_FALSE(ServerRuns());
}

}  // namespace
