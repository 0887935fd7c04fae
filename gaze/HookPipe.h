// The server end of the hook pipe. The hook library's code inside every other process connects as
// a client and writes one `HookMessage` per key or mouse event; the program only reads. The pipe
// has a fixed set of instances, all the program's own, made before the hooks are installed, so no
// other process can answer the hooks (core/PipeSecurity.h).
//
// One reader thread serves every instance with overlapped I/O: each instance has a connect or a
// read outstanding and an event that its completion sets, and the thread sleeps in one wait on all
// of them. At each wake it takes every record that is there, client by client, each client's in the
// order written: a read that completes is followed at once by the next, until the client has
// nothing more. Each record is copied into `Current` and `Listeners` are fired synchronously, so
// every listener has seen a record (on its own thread, where its delivery says so) before the next
// one is read. Nothing to read, nothing to do: the thread wakes only for a client, a record, a
// client that waits for a slot, or the stop request.
//
// Up to 20 clients are served at a time. A client that connects while all slots are taken waits;
// unless a slot frees within a moment, the client silent the longest is let go (hook code connects
// again at its next event), so clients that only hold a slot never shut out the hooks of the
// program the user works in.
//
// When someone else holds the pipe's name at start-up, the hooks wait: they are installed once the
// name is the program's.
//
// Threads: the reader owns the instances and their state; the constructing thread only starts and
// (in the destructor) stops it. listeners has its own lock (core/CallbackList.h).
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

    // Makes the pipe's instances, starts the reader thread, then installs the hook library's hooks
    // for the pipe. When the library refuses, the process ends at once with exit code 1: the
    // program is useless without them.
    HookPipe();
    // The same on a pipe of another name (tests run beside the program).
    explicit HookPipe(const std::wstring& pipeName);
    // Returns once the reader has ended, then removes the hooks and lets the clients go.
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
    // How often the reader has woken from its wait, for tests of an idle pipe.
    uint64_t WakeUps() const { return wakeUps_.load(); }

private:
    // Where an instance is: waiting for a client, holding one that waits for a slot, or serving it.
    enum class InstanceState { Listening, Waiting, Served };

    struct PipeInstance {
        UniqueFile pipe;
        UniqueEvent event;  // manual reset; set by the completion of the outstanding operation
        OVERLAPPED overlapped{};
        bool pending = false;  // an operation is outstanding
        InstanceState state = InstanceState::Listening;
        ULONGLONG since = 0;  // Waiting: when the client came; Served: when it last wrote
        HookMessage record;   // a read's destination
    };

    bool TakeName();
    void InstallHooksLate();
    void RunReader();
    void WaitForTheName();
    // Serves the instance the wait named, or, once a client handed on its turn, every instance
    // whose event is set, in the order of their making.
    void ServeInstance(PipeInstance& instance);
    void ServeEverySetInstance();
    DWORD WaitTimeout() const;

    void Listen(PipeInstance& instance);
    void OnConnected(PipeInstance& instance);
    void Serve(PipeInstance& instance);
    void ReadAll(PipeInstance& instance);
    void TakeRecord(PipeInstance& instance, DWORD bytes);
    void DiscardRestOfMessage(PipeInstance& instance);
    void LetGo(PipeInstance& instance);
    void AdmitWaiting();
    void CancelPending(PipeInstance& instance);
    int ServedCount() const;

    CallbackList listeners_;
    HookMessage current_;  // written by the reader only
    WorkerThread readerThread_;
    std::wstring pipeName_;
    // All of them once the name is ours; the reader's alone after that until it ends.
    std::array<PipeInstance, kInstances> instances_;
    bool owned_ = false;
    bool turnHandedOn_ = false;  // reader thread: a client yielded its turn with records left
    std::atomic<bool> hooksInstalled_{false};
    std::atomic<uint64_t> wakeUps_{0};
};
