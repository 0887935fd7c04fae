// Crashes on purpose with the program's crash handlers installed:
//   crasher.exe access-violation | cpp-exception | noexcept-exception | thread-crash-cleanup-waits
//               [--no-dumps] [--message] [--short-message]
// Run with TMP and TEMP pointing at a test folder, the dumps land there. The message box is off
// unless --message is given; --short-message shows it for two seconds only.
#include <windows.h>

#include <cwchar>
#include <stdexcept>

#include "core/AppState.h"
#include "core/CrashDumps.h"

namespace {

volatile int* volatile nowhere = nullptr;
volatile bool alwaysThrow = true;
HANDLE crashingThread = nullptr;

void AccessViolation() {
    *nowhere = 1;
}

void ThrowUncaught() {
    if (alwaysThrow)
        throw std::runtime_error("nobody catches this");
}

void ThrowThroughNoexcept() noexcept {
    ThrowUncaught();
}

DWORD WINAPI CrashingThread(void*) {
    Sleep(100);
    AccessViolation();
    return 0;
}

// Like a clean-up that joins the program's threads, the crashing one among them.
void WaitForTheCrashingThread() {
    WaitForSingleObject(crashingThread, INFINITE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    InstallCrashHandlers();
    bool message = false;
    for (int i = 2; i < argc; ++i) {
        if (wcscmp(argv[i], L"--no-dumps") == 0) {
            AppState().crashDumpsEnabled = false;
        } else if (wcscmp(argv[i], L"--message") == 0) {
            message = true;
        } else if (wcscmp(argv[i], L"--short-message") == 0) {
            message = true;
            SetCrashMessageTimeout(2000);
        } else {
            return 2;
        }
    }
    SetCrashMessageEnabled(message);

    const wchar_t* mode = argv[1];
    if (wcscmp(mode, L"access-violation") == 0) {
        AccessViolation();
    } else if (wcscmp(mode, L"cpp-exception") == 0) {
        ThrowUncaught();
    } else if (wcscmp(mode, L"noexcept-exception") == 0) {
        ThrowThroughNoexcept();
    } else if (wcscmp(mode, L"thread-crash-cleanup-waits") == 0) {
        AddCrashCleanup(WaitForTheCrashingThread);
        crashingThread = CreateThread(nullptr, 0, CrashingThread, nullptr, 0, nullptr);
        if (!crashingThread)
            return 3;
        WaitForSingleObject(crashingThread, INFINITE);
    } else {
        return 2;
    }
    return 0;  // still alive: the crash did not end the process
}
