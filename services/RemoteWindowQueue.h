// The remote control's window commands, run in order on a thread of their own. A window command
// waits for the window's GUI thread, which can take seconds (a window drawing its first frame
// under load): queued, it holds up neither the client that sent it, which is answered at once, nor
// the other clients' commands behind the command lock.
//
// The same command right behind itself is queued once (it would do the same again), and the queue
// holds a bounded number of commands: what a client sends beyond that is dropped and logged once.
//
// Threads: Post from any thread; the actions run on the queue's thread; Stop from the owner.
#pragma once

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

    // actions is read when a command runs: until it is set, commands do nothing.
    explicit RemoteWindowQueue(const std::atomic<RemoteWindowActions*>& actions);
    ~RemoteWindowQueue();
    RemoteWindowQueue(const RemoteWindowQueue&) = delete;
    RemoteWindowQueue& operator=(const RemoteWindowQueue&) = delete;

    bool Start();
    // Queues action and returns at once.
    void Post(Action action);
    // Returns once no command runs; none starts after it, and the queued ones are dropped.
    void Stop();

private:
    void Run();
    bool TakeNext(Action& action);

    const std::atomic<RemoteWindowActions*>& actions_;
    CriticalSection lock_;  // guards queue_ and overflowLogged_
    std::deque<Action> queue_;
    bool overflowLogged_ = false;
    UniqueEvent wake_;  // auto reset: a command was queued
    WorkerThread thread_;
};
