// The remote control's window commands, run in order on a thread of their own. A window command
// waits for the window's GUI thread, which can take seconds (a window drawing its first frame
// under load): queued, it holds up neither the client that sent it, which is answered at once, nor
// the other clients' commands behind the command lock.
//
// The pipe serves from early in the start-up, before the program's windows exist: a command that
// comes then waits until the start-up hands the window actions over, and runs then. One that
// waited for them longer than kLongestWaitForActionsMs, or that is still waiting when the queue stops (a
// start-up that ended without its windows), is dropped with a warning in the log: never lost
// silently, never run long after the client asked.
//
// The same command right behind itself is queued once (it would do the same again), and the queue
// holds a bounded number of commands: what a client sends beyond that is dropped and logged once.
//
// Threads: Post and SetActions from any thread; the actions run on the queue's thread; Stop from
// the owner.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>

#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "services/RemoteActions.h"

class RemoteWindowQueue {
public:
    using Action = void (RemoteWindowActions::*)();
    static constexpr size_t kMaxQueued = 16;
    // Far longer than a start-up takes, also under load.
    static constexpr DWORD kLongestWaitForActionsMs = 60000;

    explicit RemoteWindowQueue(DWORD longestWaitForActionsMs = kLongestWaitForActionsMs);
    ~RemoteWindowQueue();
    RemoteWindowQueue(const RemoteWindowQueue&) = delete;
    RemoteWindowQueue& operator=(const RemoteWindowQueue&) = delete;

    bool Start();
    // The object must outlive the queue's thread (Stop or destruction); set once.
    void SetActions(RemoteWindowActions* actions);
    // Queues action and returns at once.
    void Post(Action action);
    // Returns once no command runs; none starts after it, and the queued ones are dropped.
    void Stop();

private:
    struct Queued {
        Action action;
        ULONGLONG queuedAt;
    };

    void Run();
    // The next command to run, once the actions are set; false when there is none or the thread
    // is asked to stop. Drops the commands that waited too long for the actions.
    bool TakeNext(Action& action);
    // Under lock_: drops what waited too long for the actions; the milliseconds until the next
    // command would, INFINITE when none can any more.
    DWORD DropExpired();

    const DWORD longestWaitMs_;
    std::atomic<RemoteWindowActions*> actions_{nullptr};
    std::atomic<ULONGLONG> actionsSetAt_{0};  // GetTickCount64 when they were set
    UniqueEvent actionsSet_;                  // manual reset
    CriticalSection lock_;                    // guards queue_ and overflowLogged_
    std::deque<Queued> queue_;
    bool overflowLogged_ = false;
    UniqueEvent wake_;  // auto reset: a command was queued
    WorkerThread thread_;
};
