#include "gaze/HookPipe.h"

#include <cstdlib>

#include "core/Callback.h"
#include "core/Log.h"
#include "core/PipeSecurity.h"
#include "gaze/HookLibrary.h"

namespace {

constexpr DWORD kPipeBufferBytes = 1024;
constexpr DWORD kPollMs = 1;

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
    if (!listenerThread_.Start(MakeDirectCallback(this, &HookPipe::RunListener)))
        LogWin32Failure(L"Hook pipe", L"starting the listener thread", GetLastError());
    if (!readerThread_.Start(MakeDirectCallback(this, &HookPipe::RunReader)))
        LogWin32Failure(L"Hook pipe", L"starting the reader thread", GetLastError());

    if (!SetupHook(pipeName_.c_str())) {
        // Our threads must not run on while exit() tears the process's statics down.
        StopThreads();
        std::exit(1);
    }
}

HookPipe::~HookPipe() {
    StopThreads();
    UninstallHook();
    for (int slot = 0; slot < kClientSlots; ++slot) {
        if (clients_[slot].load())
            DropClient(slot);
    }
}

void HookPipe::StopThreads() {
    running_.store(false);
    listenerThread_.Stop();
    readerThread_.Stop();
}

void HookPipe::RunListener() {
    PipeSecurity security;
    UniqueFile pending;  // the instance waiting for its client
    while (running_.load()) {
        if (!pending) {
            pending = CreateInstance(security.Attributes(), OccupiedSlots());
            if (!pending) {
                Sleep(kPollMs);
                continue;
            }
        }
        // Non-blocking: TRUE only means the instance listens now.
        if (!ConnectNamedPipe(pending.Get(), nullptr)) {
            const DWORD error = GetLastError();
            // A client that already left (ERROR_NO_DATA) is served like one that stays: what it
            // wrote before it went is read, then the broken pipe frees its slot.
            if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
                // The next instance comes first, so the name never lapses while we serve it and
                // nobody else can take it over in between.
                UniqueFile next = CreateInstance(security.Attributes(), OccupiedSlots() + 1);
                if (!StoreInFreeSlot(pending))
                    return;
                pending = std::move(next);
                continue;
            }
        }
        Sleep(kPollMs);
    }
}

UniqueFile HookPipe::CreateInstance(SECURITY_ATTRIBUTES* security, DWORD instancesHeld) {
    // Remote clients are refused in every form, also with the default security.
    const DWORD openMode = PIPE_ACCESS_DUPLEX | (instancesHeld == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    const DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS;
    auto create = [&](SECURITY_ATTRIBUTES* attributes) {
        UniqueFile pipe(CreateNamedPipeW(pipeName_.c_str(), openMode, pipeMode, PIPE_UNLIMITED_INSTANCES,
                                         kPipeBufferBytes, kPipeBufferBytes, 0, attributes));
        // More instances than ours plus this one: someone else serves the name too, and our
        // clients could end up talking to them. (The reader only ever lowers our count meanwhile.)
        if (pipe && CountPipeInstances(pipe.Get()) > instancesHeld + 1)
            pipe.Reset();
        return pipe;
    };
    UniqueFile pipe = create(security);
    if (!pipe && security)
        pipe = create(nullptr);
    return pipe;
}

DWORD HookPipe::OccupiedSlots() const {
    DWORD count = 0;
    for (const std::atomic<HANDLE>& client : clients_)
        count += client.load() ? 1 : 0;
    return count;
}

bool HookPipe::StoreInFreeSlot(UniqueFile& client) {
    // With all slots taken the client stays connected but unserved until the reader frees one.
    while (running_.load()) {
        for (std::atomic<HANDLE>& slot : clients_) {
            HANDLE expected = nullptr;
            if (slot.compare_exchange_strong(expected, client.Get())) {
                client.Release();
                return true;
            }
        }
        Sleep(kPollMs);
    }
    return false;
}

void HookPipe::RunReader() {
    while (running_.load()) {
        for (int slot = 0; slot < kClientSlots; ++slot) {
            if (HANDLE client = clients_[slot].load())
                ReadFrom(slot, client);
        }
        Sleep(kPollMs);
    }
}

void HookPipe::ReadFrom(int slot, HANDLE client) {
    // One message per client and pass, so every client gets its turn.
    HookMessage message;
    DWORD read = 0;
    if (ReadFile(client, &message, sizeof message, &read, nullptr)) {
        if (read >= kHookMessageMinBytes && running_.load()) {
            current_ = message;
            listeners_.Fire(false);
        }
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA)
        DiscardRestOfMessage(client);
    else if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
        DropClient(slot);
    // Anything else (ERROR_NO_DATA: nothing waiting) is the normal case of a non-blocking pipe.
}

void HookPipe::DropClient(int slot) {
    HANDLE client = clients_[slot].exchange(nullptr);
    DisconnectNamedPipe(client);
    CloseHandle(client);
}
