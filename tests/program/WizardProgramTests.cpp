// The wizard in the running program: a calibration that a remote client asks for runs against the
// stand-in tracker to its end, is kept by the tracker under the profile's name, and is what the
// tracker is given again at the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ProgramRun.h"
#include "core/StringA.h"
#include "core/StringW.h"
#include "services/RemoteTestSupport.h"
#include "support/QuarvelSim.h"

namespace {

using namespace programtest;
using remotetest::Code;
using remotetest::Pid;
using remotetest::RemoteClient;

constexpr DWORD kWizardExitWaitMs = 30000;
constexpr uint8_t kWizardRegister = 10;
constexpr uint8_t kCalibrate = 4;
const StringW kWizardRemotePipe = L"\\\\.\\pipe\\QVLXTComm";
constexpr char kWizardTracking[] = "ET Status Changed: The eye tracker is working.";

class WizardProgram : public ProgramTest {
protected:
    // Starts the program with the calibrations kept in a file of the test's folder.
    void Start(ChildProcess& program) {
        const std::string script = "calibrations-file " + (temp_.Path() / L"calibrations.txt").string();
        ASSERT_TRUE(
            program.Start(L"Tessivo.exe", L"",
                          temp_.TempEnvironment() + L"\nQVSIM_SCRIPT=" + std::wstring(script.begin(), script.end())));
    }
    bool Stop(ChildProcess& program) {
        return PostQuitWhenQueueExists(program) && program.Wait(kWizardExitWaitMs) == 0;
    }
    std::string Sim(const ChildProcess& program, const std::string& request) {
        return AskSimPipe(program.ProcessId(), request);
    }

    TempFolder temp_{L"tessivo-wizard"};
};

// The default profile, and a second one that a user of the same computer made.
class WizardProgramProfiles : public WizardProgram, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(WizardProgramProfiles, ARemoteCalibrationIsSavedUnderTheProfileAndLoadedAtTheNextStart) {
    const std::wstring profile = UseProfile(GetParam());
    const std::string calibrationName = "Tessivo_" + std::string(StringA(StringW(GetParam())).CStr());
    TestRegistryKey::SetDword(profile, L"StartupCalibration", 0);
    TestRegistryKey::SetDword(profile, L"CalibrationMethod", 2);
    TestRegistryKey::SetDword(profile, L"AutoAcceptPoints", 1);

    ChildProcess first;
    Start(first);
    ASSERT_NE(WaitForLog(temp_, kWizardTracking).find(kWizardTracking), std::string::npos)
        << "the tracker never tracked";
    RemoteClient client(kWizardRemotePipe);
    ASSERT_TRUE(client.IsOpen());
    ASSERT_TRUE(client.Send(Code(kWizardRegister) + Pid(GetCurrentProcessId())));
    client.ReceiveReplies(1);
    ASSERT_TRUE(client.Send(Code(kCalibrate)));
    bool saved = false;
    for (int attempt = 0; attempt < 300 && !saved; ++attempt) {
        Sleep(100);
        saved = Sim(first, "calibrations").find(calibrationName) != std::string::npos;
    }
    EXPECT_TRUE(saved) << Sim(first, "journal");
    const std::string journal = Sim(first, "journal");
    EXPECT_NE(journal.find("qv_AcceptCalibrationPoint"), std::string::npos) << journal;
    client.Close();
    ASSERT_TRUE(Stop(first));

    ChildProcess second;
    Start(second);
    bool loaded = false;
    for (int attempt = 0; attempt < 300 && !loaded; ++attempt) {
        Sleep(100);
        // The saved two-point calibration, not the provisional one of the connection.
        loaded = Sim(second, "status").find("calibration-status=2 calibration-method=2") != std::string::npos;
    }
    EXPECT_TRUE(loaded) << Sim(second, "journal");
    EXPECT_NE(Sim(second, "journal").find("qv_LoadCalibration(\"" + calibrationName + "\")"), std::string::npos);
    ASSERT_TRUE(Stop(second));
}

INSTANTIATE_TEST_SUITE_P(Profiles, WizardProgramProfiles, testing::Values(L"default", L"Anna"),
                         [](const testing::TestParamInfo<const wchar_t*>& info) {
                             return std::string(StringA(StringW(info.param)).CStr());
                         });

}  // namespace
