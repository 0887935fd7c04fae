// The program's spine: start-up in a fixed order, the main thread's wait for the quit request,
// and shutdown in the reverse order.
#include <windows.h>
#include <objbase.h>

#include "core/AppState.h"
#include "core/ModuleFiles.h"

namespace {

// A fatal start-up condition (no display, a refused screen-size question) is thrown as a
// wide text and ends the program through the last shutdown steps, without a message.
struct FatalStartupCondition {
    const wchar_t* reason;
};

bool IsStartOnDemand(const wchar_t* commandLine) {
    return commandLine != nullptr && _wcsicmp(commandLine, L"-") == 0;
}

void CreateMainThreadQueue() {
    // A quit request that arrives before the message loop must not be lost: the queue exists
    // from the first instruction and the thread id is known to every other thread.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    AppState().mainThreadId = GetCurrentThreadId();
}

void InitializeCom() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
}

void StartSubsystems(bool startedByUser, int showCommand) {
    // Screens, single instance, hook pipe, tracker manager, idle-state policy, tracker adapter,
    // tracked screen, tracking mode, windows and services start here in that order as they are
    // built.
    (void)startedByUser;
    (void)showCommand;
}

void RunMessageLoop() {
    MSG msg;
    for (;;) {
        BOOL result = GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void StopSubsystems() {
    // Hook pipe, windows, tracker adapter, remaining windows, services and the tracker manager
    // stop here in that order; then the settings put aside by a suspend are restored.
}

void FinishShutdown() {
    // Idle-state record, settings store, pending installer, updater, language libraries and
    // remote-control pipe end here.
    AppState().crashDumpsEnabled = false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int showCommand) {
    CreateMainThreadQueue();
    AppStateData& app = AppState();

    app.resourceModule = LoadLibraryBesideProgram(L"Resources.dll");

    const bool startedByUser = !IsStartOnDemand(commandLine);
    InitializeCom();
    if (!startedByUser)
        SuspendApplicationAtStart();

    try {
        StartSubsystems(startedByUser, showCommand);
        RunMessageLoop();
        StopSubsystems();
    } catch (...) {
        // Fatal start-up conditions skip straight to the last shutdown steps.
    }
    FinishShutdown();
    return 0;
}
