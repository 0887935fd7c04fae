// A crash of the running program: the dumps are written, and the crashed process stands in the way
// of nobody, neither the hooks of other programs nor a new start of the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "core/CrashDumps.h"
#include "support/WaitUntil.h"
#include "ProgramRun.h"

namespace {

using namespace programtest;

// The clean-up runs before the dumps, which take Wine most of a minute; the first file comes soon.
constexpr DWORD kFirstDumpWaitMs = 60000;

class ProgramCrash : public ProgramTest {};

bool HasFileIn(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error))
            return true;
    }
    return false;
}

TEST_F(ProgramCrash, ANewStartRunsWhileTheCrashedProcessShowsItsMessage) {
    TempFolder crashedTemp(L"tessivo-crashed");
    ChildProcess crashed;
    ASSERT_TRUE(crashed.Start(L"Tessivo.exe", L"", crashedTemp.TempEnvironment()));
    ASSERT_NE(WaitForLog(crashedTemp, "Current Config:").find("Current Config:"), std::string::npos);

    // A thread of the program that starts at an unmapped address.
    const auto nowhere = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<uintptr_t>(0x10));
    UniqueKernelHandle thread(CreateRemoteThread(crashed.Handle(), nullptr, 0, nowhere, nullptr, 0, nullptr));
    ASSERT_TRUE(thread) << GetLastError();
    const std::filesystem::path dumps = crashedTemp.Path() / kCrashDumpFolder;
    ASSERT_TRUE(WaitUntil([&] { return HasFileIn(dumps); }, kFirstDumpWaitMs)) << "no dump was begun";

    TempFolder temp(L"tessivo-after-crash");
    ChildProcess program;
    ASSERT_TRUE(program.Start(L"Tessivo.exe", L"", temp.TempEnvironment()));
    const std::string log = WaitForLog(temp, "Current Config:");
    EXPECT_NE(log.find("Current Config:"), std::string::npos) << "the new start handed over and ended";
    EXPECT_EQ(log.find("the hooks are not installed"), std::string::npos) << log;
    EXPECT_EQ(program.Wait(0), -1);
    EXPECT_EQ(crashed.Wait(0), -1) << "the crashed process was expected to wait on its dumps or message";

    // The crashed process may still be writing its full dump, which holds the machine up.
    crashed.Kill();
    ASSERT_TRUE(PostQuitWhenQueueExists(program));
    EXPECT_EQ(program.Wait(30000), 0);
}

}  // namespace
