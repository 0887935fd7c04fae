// The server end of the hook pipe. The hook library's code inside every other process connects as
// a client and writes one `HookMessage` per key or mouse event; the program only reads. The pipe
// has a fixed set of instances, all the program's own, made before the hooks are installed, so no
// other process can answer the hooks (core/PipeSecurity.h). A listener thread takes connected
// clients into up to 20 slots; a reader thread polls the slots, copies each message into `Current`
// and fires `Listeners` synchronously, so every listener has seen a message (on its own thread,
// where its delivery says so) before the next one is read.
//
// A client that connects while all slots are taken is let in all the same: unless a slot frees
// within a moment, the client silent the longest is let go (hook code connects again at its next
// event), so clients that only hold a slot never shut out the hooks of the program the user works
// in.
//
// When someone else holds the pipe's name at start-up, the hooks wait: they are installed once the
// name is the program's.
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
    // The pipe's instances: one more than slots, for the client that comes while all are taken.
    static constexpr int kInstances = kClientSlots + 1;

    // Makes the pipe's instances, starts both threads, then installs the hook library's hooks for
    // the pipe. When the library refuses, the process ends at once with exit code 1: the program is
    // useless without them.
    HookPipe();
    // The same on a pipe of another name (tests run beside the program).
    explicit HookPipe(const std::wstring& pipeName);
    // Returns once both threads have ended, then removes the hooks and lets the clients go.
    ~HookPipe();
    HookPipe(const HookPipe&) = delete;
    HookPipe& operator=(const HookPipe&) = delete;

    // After a crash: the hooks go first, since that needs none of the threads (one of which may be
    // the crashing one), then the instance with its threads and its pipe.
    static void TearDownAfterCrash();

    // Subscribers key their entries by their own address.
    CallbackList& Listeners() { return listeners_; }
    // The message being announced; meaningful only inside a listener's call.
    const HookMessage& Current() const { return current_; }
    const std::wstring& PipeName() const { return pipeName_; }
    // False while someone else holds the pipe's name.
    bool HooksInstalled() const { return hooksInstalled_.load(); }

private:
    // Where an instance is: listening for a client, holding one that waits for a slot, or in a slot.
    enum InstanceState : int { Listening, Waiting, Served };
    enum PollResult { StartsToListen, ListensStill, HasClient };

    bool TakeName();
    void InstallHooksLate();
    void RunListener();
    void RunReader();
    void StopThreads();

    PollResult PollListening(int instance);
    bool TakeIntoSlot(int instance);
    void LetTheSilentGo();
    void ReadFrom(int slot, int instance);
    void DropClient(int slot, int instance);

    CallbackList listeners_;
    std::atomic<bool> running_{true};
    HookMessage current_;  // written by the reader only
    WorkerThread listenerThread_;
    WorkerThread readerThread_;
    std::wstring pipeName_;
    // All of them once the name is ours; not changed after that until destruction.
    std::array<UniqueFile, kInstances> instances_;
    std::atomic<bool> owned_{false};
    std::atomic<bool> hooksInstalled_{false};
    std::array<std::atomic<int>, kInstances> states_{};
    std::array<ULONGLONG, kInstances> waitingSince_{};  // listener only: when a Waiting client came
    unsigned passes_ = 0;                               // listener only
    // The instance in each slot plus one, 0 = free. Filled only by the listener, emptied only by
    // the reader.
    std::array<std::atomic<int>, kClientSlots> slots_{};
    std::array<std::atomic<ULONGLONG>, kClientSlots> lastHeard_{};  // when the slot's client last wrote
    std::array<std::atomic<bool>, kClientSlots> letGo_{};           // the listener asks the reader to drop the client
};
