// The server end of the hook pipe. The hook library's code inside every other process connects as
// a client and writes one `HookMessage` per key or mouse event; the program only reads. A listener
// thread accepts up to 20 clients into slots; a reader thread polls the slots, copies each message
// into `Current` and fires `Listeners` synchronously, so every listener has seen a message (on
// its own thread, where its delivery says so) before the next one is read.
//
// The pipe is non-blocking and polled every millisecond: no overlapped I/O, a latency of a few
// milliseconds per event.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <string>

#include "core/CallbackList.h"
#include "core/Singleton.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "gaze/HookMessage.h"

class HookPipe : public Singleton<HookPipe> {
public:
    static constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\QVLXTHook";
    static constexpr int kClientSlots = 20;

    // Starts both threads, then installs the hook library's hooks for the pipe. When the library
    // refuses, the process ends at once with exit code 1: the program is useless without them.
    HookPipe();
    // The same on a pipe of another name (tests run beside the program).
    explicit HookPipe(const std::wstring& pipeName);
    // Returns once both threads have ended, then removes the hooks and lets the clients go.
    ~HookPipe();
    HookPipe(const HookPipe&) = delete;
    HookPipe& operator=(const HookPipe&) = delete;

    // Subscribers key their entries by their own address.
    CallbackList& Listeners() { return listeners_; }
    // The message being announced; meaningful only inside a listener's call.
    const HookMessage& Current() const { return current_; }
    const std::wstring& PipeName() const { return pipeName_; }

private:
    void RunListener();
    void RunReader();
    void StopThreads();

    UniqueFile CreateInstance(SECURITY_ATTRIBUTES* security, DWORD instancesHeld);
    DWORD OccupiedSlots() const;
    bool StoreInFreeSlot(UniqueFile& client);
    void ReadFrom(int slot, HANDLE client);
    void DropClient(int slot);

    CallbackList listeners_;
    std::atomic<bool> running_{true};
    HookMessage current_;  // written by the reader only
    WorkerThread listenerThread_;
    WorkerThread readerThread_;
    std::wstring pipeName_;
    // Connected clients, null = free. Filled only by the listener, emptied only by the reader.
    std::array<std::atomic<HANDLE>, kClientSlots> clients_{};
};
