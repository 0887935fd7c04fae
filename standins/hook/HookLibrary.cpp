// QVLHook32.dll, our stand-in for the outside hook library. The maker's library runs its hook code
// inside every process; ours installs low-level keyboard and mouse hooks on a thread of its own,
// which see the events of every process on the desktop, and reports each one to the program's pipe
// as the maker's hook code would. The variable TESSIVO_HOOK_STANDIN changes that for tests:
//   quiet  SetupHook succeeds but installs nothing (tests write to the pipe with QVLHookClient.exe)
//   fail   SetupHook refuses
// StandInHookInstalled, an export of ours only, tells tests what SetupHook was given.
#define QVLHOOK_API __declspec(dllexport)
#include "gaze/HookLibrary.h"

#include <cwchar>
#include <deque>
#include <string>
#include <utility>

#include "HookClientEnd.h"
#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "gaze/HookMessage.h"

namespace {

constexpr wchar_t kModeVariable[] = L"TESSIVO_HOOK_STANDIN";

struct HookState {
    CriticalSection lock;  // SetupHook, UninstallHook and the status, one at a time
    bool installed = false;
    std::wstring pipeName;
    UniqueKernelHandle thread;  // the hook thread, when hooks are installed
    DWORD threadId = 0;
};

HookState& State() {
    static HookState state;
    return state;
}

constexpr UINT kRetryMs = 10;
constexpr size_t kMostPending = 64;

struct PendingEvent {
    uint32_t kind;
    uint32_t virtualKey;
};

// Used only on the hook thread, which is the only one the hook procedures run on.
HookClientEnd* reporter = nullptr;
// Key and button events the pipe could not take yet (not reached, or full), oldest first: a
// switch user's click must not be lost to a busy moment. Moves are dropped instead: they are
// many, and the next one says as much.
std::deque<PendingEvent> pending;
UINT_PTR retryTimer = 0;

// Connects on the first event and again after the program went away and came back.
bool Reachable() {
    return reporter->IsConnected() || reporter->Connect(0, true);
}

void SendPending() {
    while (!pending.empty() && Reachable() && reporter->WriteEvent(pending.front().kind, pending.front().virtualKey))
        pending.pop_front();
    if (pending.empty() && retryTimer != 0) {
        KillTimer(nullptr, retryTimer);
        retryTimer = 0;
    } else if (!pending.empty() && retryTimer == 0) {
        retryTimer = SetTimer(nullptr, 0, kRetryMs, nullptr);
    }
}

void Report(uint32_t kind, uint32_t virtualKey) {
    if (kind == HookMessage::MouseMove) {
        SendPending();
        if (pending.empty() && Reachable())  // nothing overtakes a waiting key
            reporter->WriteEvent(kind, virtualKey);
        return;
    }
    if (pending.size() < kMostPending)
        pending.push_back({kind, virtualKey});
    SendPending();
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        Report(down ? HookMessage::KeyDown : HookMessage::KeyUp, key->vkCode);
    }
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK MouseProc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        switch (message) {
        case WM_MOUSEMOVE: Report(HookMessage::MouseMove, 0); break;
        case WM_LBUTTONUP: Report(HookMessage::LeftButtonUp, 0); break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP: Report(HookMessage::MouseButton, 0); break;
        default:  // wheels are no button events
            break;
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

struct HookThreadStart {
    std::wstring pipeName;
    HANDLE ready;
    bool hooked = false;
};

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Low-level hooks are called on the thread that installed them, through its message loop.
DWORD WINAPI HookThread(void* parameter) {
    auto* start = static_cast<HookThreadStart*>(parameter);
    HookClientEnd client(start->pipeName);
    reporter = &client;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue must exist before SetupHook returns
    HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, &KeyboardProc, ThisModule(), 0);
    HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, &MouseProc, ThisModule(), 0);
    start->hooked = keyboard && mouse;
    const bool hooked = start->hooked;
    SetEvent(start->ready);  // start belongs to SetupHook again from here
    if (hooked) {
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
                SendPending();
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (retryTimer != 0)
        KillTimer(nullptr, std::exchange(retryTimer, 0));
    pending.clear();
    if (keyboard)
        UnhookWindowsHookEx(keyboard);
    if (mouse)
        UnhookWindowsHookEx(mouse);
    reporter = nullptr;
    return 0;
}

void StopHookThread(HookState& state) {
    if (!state.thread)
        return;
    PostThreadMessageW(state.threadId, WM_QUIT, 0, 0);
    WaitForSingleObject(state.thread.Get(), INFINITE);
    state.thread.Reset();
    state.threadId = 0;
}

bool StartHookThread(HookState& state, const wchar_t* pipeName) {
    UniqueEvent ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready)
        return false;
    HookThreadStart start{pipeName, ready.Get()};
    state.thread.Reset(CreateThread(nullptr, 0, &HookThread, &start, 0, &state.threadId));
    if (!state.thread)
        return false;
    WaitForSingleObject(ready.Get(), INFINITE);
    if (!start.hooked)
        StopHookThread(state);
    return start.hooked;
}

std::wstring Mode() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(kModeVariable, value, 32);
    return length > 0 && length < 32 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

extern "C" {

BOOL WINAPI SetupHook(const wchar_t* pipeName) {
    const std::wstring mode = Mode();
    if (mode == L"fail" || !pipeName)
        return FALSE;
    HookState& state = State();
    ScopedLock lock(state.lock);
    StopHookThread(state);  // a second set-up replaces the first
    state.installed = false;
    if (mode != L"quiet" && !StartHookThread(state, pipeName))
        return FALSE;
    state.pipeName = pipeName;
    state.installed = true;
    return TRUE;
}

void WINAPI UninstallHook() {
    HookState& state = State();
    ScopedLock lock(state.lock);
    StopHookThread(state);
    state.installed = false;
}

// Ours only: whether hooks are set up, and the pipe name SetupHook was given (also after
// UninstallHook), copied into pipeName when it fits.
QVLHOOK_API BOOL WINAPI StandInHookInstalled(wchar_t* pipeName, DWORD capacity) {
    HookState& state = State();
    ScopedLock lock(state.lock);
    if (pipeName && capacity > state.pipeName.size())
        wcscpy(pipeName, state.pipeName.c_str());
    return state.installed;
}

}  // extern "C"
