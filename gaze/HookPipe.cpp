#include "gaze/HookPipe.h"

#include <cstdlib>
#include <vector>

#include "core/Callback.h"
#include "core/Log.h"
#include "core/PipeSecurity.h"
#include "gaze/HookLibrary.h"

namespace {

constexpr DWORD kPipeBufferBytes = 1024;
constexpr DWORD kPollMs = 1;
// How often the listener tries again to take a name that someone else holds.
constexpr ULONGLONG kRetakeMs = 100;
// Every so many passes the listener looks at every listening instance.
constexpr unsigned kPassesPerSweep = 50;
// How long a client waits for a slot before the one silent the longest is let go: a slot that
// frees anyway (a client that went) is taken first.
constexpr ULONGLONG kWaitBeforeLettingGoMs = 250;

// Reads and drops what is left of a message longer than a record, so that its tail is never taken
// for a message of its own. The rest of a message is in the pipe as soon as its start is.
void DiscardRestOfMessage(HANDLE client) {
    char scratch[kPipeBufferBytes];
    DWORD read = 0;
    while (!ReadFile(client, scratch, sizeof scratch, &read, nullptr) && GetLastError() == ERROR_MORE_DATA) {
    }
}

}  // namespace

HookPipe::HookPipe() : HookPipe(kPipeName) {}

HookPipe::HookPipe(const std::wstring& pipeName) : pipeName_(pipeName) {
    // The hooks write to whoever serves the name: it must be the program alone before they exist.
    const bool owned = TakeName();
    if (!owned) {
        const DWORD error = GetLastError();
        if (IsPipeNameTaken(error))
            LogLine(logger::Warning, L"Hook pipe: " + pipeName_ +
                                         L" is held by another process: the hooks are not installed until it is free.");
        else
            LogWin32Failure(L"Hook pipe", L"CreateNamedPipeW", error);
    }
    if (!listenerThread_.Start(MakeDirectCallback(this, &HookPipe::RunListener)))
        LogWin32Failure(L"Hook pipe", L"starting the listener thread", GetLastError());
    if (!readerThread_.Start(MakeDirectCallback(this, &HookPipe::RunReader)))
        LogWin32Failure(L"Hook pipe", L"starting the reader thread", GetLastError());
    if (!owned)
        return;

    if (!SetupHook(pipeName_.c_str())) {
        // Our threads must not run on while exit() tears the process's statics down.
        StopThreads();
        std::exit(1);
    }
    hooksInstalled_.store(true);
}

HookPipe::~HookPipe() {
    StopThreads();
    if (hooksInstalled_.exchange(false))
        UninstallHook();
    // Closing the instances ends every connection.
}

void HookPipe::TearDownAfterCrash() {
    if (HookPipe* pipe = Existing(); pipe && pipe->hooksInstalled_.exchange(false))
        UninstallHook();
    DestroyInstance();
}

void HookPipe::StopThreads() {
    running_.store(false);
    listenerThread_.Stop();
    readerThread_.Stop();
}

bool HookPipe::TakeName() {
    // Remote clients are refused in every form, also with the default security.
    const DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS;
    std::vector<UniqueFile> instances =
        CreatePipeInstances(pipeName_.c_str(), PIPE_ACCESS_DUPLEX, pipeMode, kInstances, kPipeBufferBytes);
    if (instances.empty())
        return false;
    for (int i = 0; i < kInstances; ++i) {
        instances_[i] = std::move(instances[i]);
        states_[i].store(Listening);
    }
    owned_.store(true);
    return true;
}

void HookPipe::InstallHooksLate() {
    if (SetupHook(pipeName_.c_str())) {
        hooksInstalled_.store(true);
        LogInfo(L"Hook pipe: " + pipeName_ + L" is free now: the hooks are installed.");
    } else {
        LogLine(logger::Severe, L"Hook pipe: the hook library refused to install the hooks.");
    }
}

void HookPipe::RunListener() {
    ULONGLONG nextTake = GetTickCount64() + kRetakeMs;
    while (running_.load()) {
        if (!owned_.load()) {
            if (GetTickCount64() >= nextTake) {
                nextTake = GetTickCount64() + kRetakeMs;
                if (TakeName())
                    InstallHooksLate();
            }
            Sleep(kPollMs);
            continue;
        }
        for (int instance = 0; instance < kInstances; ++instance) {
            if (states_[instance].load() == Waiting && !TakeIntoSlot(instance))
                LetTheSilentGo();
        }
        // A client opens the first instance, in the order of their making, that listens. So the
        // listening instances are looked at in that order up to the first that waits for a
        // client: an idle pipe costs one call per pass. (An instance that only starts to listen
        // with this call may have a client after it.) Now and then all of them are looked at, in
        // case a system hands out its instances in another order.
        const bool sweep = ++passes_ % kPassesPerSweep == 0;
        for (int instance = 0; instance < kInstances; ++instance) {
            if (states_[instance].load() == Listening && PollListening(instance) == ListensStill && !sweep)
                break;
        }
        Sleep(kPollMs);
    }
}

HookPipe::PollResult HookPipe::PollListening(int instance) {
    // Non-blocking: TRUE only means the instance listens from now on (after its last client).
    if (ConnectNamedPipe(instances_[instance].Get(), nullptr))
        return StartsToListen;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_LISTENING)
        return ListensStill;
    // A client that already left (ERROR_NO_DATA) is served like one that stays: what it wrote
    // before it went is read, then the broken pipe frees its slot.
    if (error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA)
        return StartsToListen;
    states_[instance].store(Waiting);
    waitingSince_[instance] = GetTickCount64();
    TakeIntoSlot(instance);
    return HasClient;
}

bool HookPipe::TakeIntoSlot(int instance) {
    for (int slot = 0; slot < kClientSlots; ++slot) {
        if (slots_[slot].load() != 0)
            continue;
        lastHeard_[slot].store(GetTickCount64());
        letGo_[slot].store(false);
        states_[instance].store(Served);
        slots_[slot].store(instance + 1);  // the reader takes it from here
        return true;
    }
    return false;
}

void HookPipe::LetTheSilentGo() {
    // One client let go for each one that has waited long enough.
    int asked = 0;
    for (const std::atomic<bool>& letGo : letGo_)
        asked += letGo.load() ? 1 : 0;
    int waiting = 0;
    const ULONGLONG now = GetTickCount64();
    for (int instance = 0; instance < kInstances; ++instance) {
        if (states_[instance].load() == Waiting && now - waitingSince_[instance] >= kWaitBeforeLettingGoMs)
            ++waiting;
    }
    if (asked >= waiting)
        return;
    int silent = -1;
    for (int slot = 0; slot < kClientSlots; ++slot) {
        if (slots_[slot].load() == 0 || letGo_[slot].load())
            continue;
        if (silent < 0 || lastHeard_[slot].load() < lastHeard_[silent].load())
            silent = slot;
    }
    if (silent >= 0)
        letGo_[silent].store(true);
}

void HookPipe::RunReader() {
    while (running_.load()) {
        for (int slot = 0; slot < kClientSlots; ++slot) {
            const int instance = slots_[slot].load() - 1;
            if (instance < 0)
                continue;
            if (letGo_[slot].load())
                DropClient(slot, instance);
            else
                ReadFrom(slot, instance);
        }
        Sleep(kPollMs);
    }
}

void HookPipe::ReadFrom(int slot, int instance) {
    // One message per client and pass, so every client gets its turn.
    HANDLE client = instances_[instance].Get();
    HookMessage message;
    DWORD read = 0;
    if (ReadFile(client, &message, sizeof message, &read, nullptr)) {
        lastHeard_[slot].store(GetTickCount64());
        if (read >= kHookMessageMinBytes && running_.load()) {
            current_ = message;
            listeners_.Fire(false);
        }
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
        lastHeard_[slot].store(GetTickCount64());
        DiscardRestOfMessage(client);
    } else if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
        DropClient(slot, instance);
    }
    // Anything else (ERROR_NO_DATA: nothing waiting) is the normal case of a non-blocking pipe.
}

void HookPipe::DropClient(int slot, int instance) {
    // The instance stays the program's and listens again for the next client.
    // The request to let it go stands until the slot is free, so that the listener does not ask
    // for another one meanwhile.
    DisconnectNamedPipe(instances_[instance].Get());
    states_[instance].store(Listening);
    slots_[slot].store(0);
    letGo_[slot].store(false);
}
