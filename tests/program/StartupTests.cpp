#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

// The program's main thread is the process's first thread; its queue exists from the start, so
// the quit request may arrive at any time after the process was created.
bool PostQuitWhenQueueExists(const ChildProcess& program) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (PostThreadMessageW(program.MainThreadId(), WM_QUIT, 0, 0))
            return true;
        Sleep(10);
    }
    return false;
}

TEST(ProgramLifecycle, QuitRequestEndsTheProgramWithZero) {
    for (const wchar_t* commandLine : {L"", L"-"}) {
        SCOPED_TRACE(testing::Message() << "command line '" << commandLine << "'");
        ChildProcess program;
        ASSERT_TRUE(program.Start(L"Tessivo.exe", commandLine));
        ASSERT_TRUE(PostQuitWhenQueueExists(program));
        EXPECT_EQ(program.Wait(30000), 0);
    }
}

}  // namespace
