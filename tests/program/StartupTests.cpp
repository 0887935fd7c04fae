// The program as a whole: started under Wine as a user would start it, asked to quit, and
// judged by its exit code, its log and the registry it leaves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/Process.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"
#include "ProgramRun.h"

namespace {

using namespace programtest;

class ProgramRun : public ProgramTest {
protected:
    // Starts the program, waits until it has written its configuration, asks it to quit and
    // returns its exit code; the log is left in log_.
    int RunUntilStartedThenQuit(const wchar_t* commandLine) {
        TempFolder temp(L"tessivo-program");
        ChildProcess program;
        if (!program.Start(L"Tessivo.exe", commandLine, temp.TempEnvironment()))
            return -2;
        log_ = WaitForLog(temp, "Current Config:");
        if (!PostQuitWhenQueueExists(program))
            return -3;
        return program.Wait(30000);
    }

    std::string log_;
};

TEST_F(ProgramRun, QuitRequestEndsTheProgramWithZero) {
    for (const wchar_t* commandLine : {L"", L"-", L"x"}) {
        SCOPED_TRACE(testing::Message() << "command line '"
                                        << std::string(commandLine, commandLine + wcslen(commandLine)) << "'");
        EXPECT_EQ(RunUntilStartedThenQuit(commandLine), 0);
    }
}

TEST_F(ProgramRun, QuitBeforeTheMessageLoopIsNotLost) {
    ChildProcess program;
    TempFolder temp(L"tessivo-program");
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(30000), 0);
}

TEST_F(ProgramRun, FirstStartCreatesTheDefaultProfileAndLogsTheConfiguration) {
    ForgetProfiles();
    ASSERT_EQ(RunUntilStartedThenQuit(L""), 0);
    EXPECT_EQ(TestRegistryKey::GetText(kProductKey, L"CurrentUserProfile"), L"default");
    EXPECT_NE(log_.find("\tCurrentUserProfile: default\r\n"), std::string::npos) << log_;
    EXPECT_NE(log_.find("\tMouseMode: 1\r\n"), std::string::npos);
    EXPECT_NE(log_.find("\t: True\r\n"), std::string::npos);  // started by the user
}

TEST_F(ProgramRun, StartOnDemandSwitchesOffInMemoryButKeepsTheUsersValues) {
    const std::wstring& profileKey = profileKey_;
    TestRegistryKey::SetDword(profileKey, L"MouseMode", 2);
    TestRegistryKey::SetDword(profileKey, L"OffScreenActivation", 3);
    TestRegistryKey::SetDword(profileKey, L"AccessButton", 4);

    ASSERT_EQ(RunUntilStartedThenQuit(L"-"), 0);
    EXPECT_NE(log_.find("\tMouseMode: 0\r\n"), std::string::npos) << log_;
    EXPECT_NE(log_.find("\tOffScreenActivation: 0\r\n"), std::string::npos);
    EXPECT_NE(log_.find("\tAccessButton: 0\r\n"), std::string::npos);
    EXPECT_NE(log_.find("\t: False\r\n"), std::string::npos);
    EXPECT_EQ(TestRegistryKey::GetDword(profileKey, L"MouseMode"), 2u);
    EXPECT_EQ(TestRegistryKey::GetDword(profileKey, L"OffScreenActivation"), 3u);
    EXPECT_EQ(TestRegistryKey::GetDword(profileKey, L"AccessButton"), 4u);
}

// With the stand-in tracker library beside it (a ready device, no server yet), the program starts
// the tracker server, connects, reports tracking in its log and still quits cleanly.
TEST_F(ProgramRun, StartsTheTrackerServerReachesTrackingAndQuitsCleanly) {
    TempFolder temp(L"tessivo-program");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    std::string log = WaitForLog(temp, "ET Status Changed: The eye tracker is working.");
    EXPECT_NE(log.find("ET Status Changed: The eye tracker is working."), std::string::npos) << log;
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(30000), 0);
    EXPECT_EQ(FindProcessByName(L"QuarvelNG-Server.exe", nullptr), 0u) << "the program ends its server";
}

// Without its hooks the program could neither see shortcut keys nor tell the user's mouse from
// its own: it ends at once, before any window or tracker exists.
TEST_F(ProgramRun, EndsWithOneWhenTheHookLibraryRefuses) {
    TempFolder temp(L"tessivo-program");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment() + L"\nTESSIVO_HOOK_STANDIN=fail"));
    EXPECT_EQ(program.Wait(30000), 1);
    EXPECT_EQ(FindProcessByName(L"QuarvelNG-Server.exe", nullptr), 0u) << "no tracker server was started";
}

}  // namespace
