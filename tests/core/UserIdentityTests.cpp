// Whether a process runs as this process's user with the user's own rights. Under Wine every
// process runs as the one user with one token, so the processes told apart here are those that can
// be examined and those that cannot: ended ones, and ids that name none.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "core/UserIdentity.h"
#include "support/ChildProcess.h"

namespace {

TEST(UserIdentity, ARunningProcessOfThisUserIsOneAndAnEndedOneIsNot) {
    ChildProcess running;
    ASSERT_TRUE(running.Start(L"process_lookup_target.exe"));
    auto ended = std::make_unique<ChildProcess>();
    ASSERT_TRUE(ended->Start(L"process_lookup_target.exe"));
    const DWORD endedId = ended->ProcessId();
    ended->Kill();
    ASSERT_NE(ended->Wait(10000), -1);
    ended.reset();  // nothing of ours keeps it

    const struct {
        const char* name;
        DWORD processId;
        bool runsAsThisUser;
    } cases[] = {
        {"this process", GetCurrentProcessId(), true},
        {"a running child", running.ProcessId(), true},
        {"an ended child", endedId, false},
        {"process id 0", 0, false},
        {"an id that names no process", 0x7FFFFFF0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessRunsAsCurrentUser(c.processId), c.runsAsThisUser) << c.name;
    running.Kill();
}

}  // namespace
