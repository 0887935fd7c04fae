/*
 * Runs window commands one at a time, oldest first, on a worker thread, so that whoever posts one
 * does not wait for the window. Post appends under lock_ and signals wake_; Run then drains the
 * queue through TakeNext and calls each action with the lock released. Until SetActions has been
 * called, TakeNext holds the commands back and DropExpired discards those that have waited too
 * long.
 */
#include "services/RemoteWindowQueue.h"

#include <string>

#include "core/Callback.h"
#include "core/Log.h"

RemoteWindowQueue::RemoteWindowQueue(DWORD longestWaitForActionsMs)
    : longestWaitMs_(longestWaitForActionsMs),
      actionsSet_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

RemoteWindowQueue::~RemoteWindowQueue() {
    Stop();
}

bool RemoteWindowQueue::Start() {
    if (thread_.Start(MakeDirectCallback(this, &RemoteWindowQueue::Run)))
        return true;
    LogWin32Failure(L"Remote Control", L"starting the window command thread", GetLastError(), logger::Severe);
    return false;
}

void RemoteWindowQueue::SetActions(RemoteWindowActions* actions) {
    // The time goes in before the pointer, because DropExpired reads it as soon as it sees the
    // pointer set. The event comes last, so the thread it wakes finds both.
    actionsSetAt_.store(GetTickCount64());
    actions_.store(actions);
    SetEvent(actionsSet_.Get());
}

void RemoteWindowQueue::Post(Action action) {
    {
        ScopedLock lock(lock_);
        // Only the last entry is compared, so A, B, A stays three commands, and order is kept. A
        // command already taken to run no longer counts.
        if (!queue_.empty() && queue_.back().action == action)
            return;
        if (queue_.size() >= kMaxQueued) {
            if (!overflowLogged_)
                LogLine(logger::Warning,
                        L"Remote Control: window commands come faster than the windows take them: "
                        L"the surplus is dropped.");
            overflowLogged_ = true;
            return;
        }
        queue_.push_back({action, GetTickCount64()});
    }
    SetEvent(wake_.Get());
}

void RemoteWindowQueue::Stop() {
    // The thread ends first, so nothing takes from the queue while the leftovers are counted and
    // cleared.
    thread_.Stop();
    ScopedLock lock(lock_);
    if (!queue_.empty() && !actions_.load())
        LogLine(logger::Warning, L"Remote Control: " + std::to_wstring(queue_.size()) +
                                     L" window command(s) dropped: the program's windows never came.");
    queue_.clear();
}

DWORD RemoteWindowQueue::DropExpired() {
    // What counts is the wait for the actions: a command queued once they were set never expires.
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG waitEnded = actions_.load() ? actionsSetAt_.load() : now;
    const auto expired = [&](const Queued& queued) {
        // The first test also keeps the unsigned subtraction from wrapping. With a 60000 ms limit,
        // a command queued at 1000 expires if the actions came at 61500, but not if they came at
        // 50000, however late it is taken.
        return queued.queuedAt <= waitEnded && waitEnded - queued.queuedAt >= longestWaitMs_;
    };
    size_t dropped = 0;
    // Entries are in order of queuedAt, so the first one not expired ends the search.
    while (!queue_.empty() && expired(queue_.front())) {
        queue_.pop_front();
        ++dropped;
    }
    if (dropped != 0)
        LogLine(logger::Warning, L"Remote Control: " + std::to_wstring(dropped) +
                                     L" window command(s) dropped: the program's windows did not come in time.");
    if (queue_.empty() || actions_.load())
        return INFINITE;
    // Above zero, as the front has not expired: queued at 1000, limit 60000, now 41000 gives
    // 20000.
    return static_cast<DWORD>(queue_.front().queuedAt + longestWaitMs_ - now);
}

bool RemoteWindowQueue::TakeNext(Action& action) {
    WorkerThread* self = WorkerThread::Current();
    for (;;) {
        DWORD untilExpiry = INFINITE;
        {
            ScopedLock lock(lock_);
            untilExpiry = DropExpired();
            if (queue_.empty()) {
                // An emptied queue rearms the overflow warning, giving one per burst.
                overflowLogged_ = false;
                return false;
            }
            if (actions_.load()) {
                action = queue_.front().action;
                queue_.pop_front();
                return true;
            }
        }
        // The start-up has not handed the windows over yet.
        const HANDLE events[] = {self->StopEvent(), actionsSet_.Get()};
        // Waits without lock_, so Post can go on queueing. A timeout loops back to let DropExpired
        // discard the front.
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, untilExpiry);
        if (woken != WAIT_OBJECT_0 + 1 && woken != WAIT_TIMEOUT)
            return false;
    }
}

void RemoteWindowQueue::Run() {
    WorkerThread* self = WorkerThread::Current();
    const HANDLE events[] = {self->StopEvent(), wake_.Get()};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        Action action = nullptr;
        // With the actions set, TakeNext does not look at the stop event, so it is checked before
        // each command.
        while (!self->StopRequested() && TakeNext(action)) {
            if (RemoteWindowActions* actions = actions_.load())
                (actions->*action)();
        }
    }
}
