#include "services/RemoteWindowQueue.h"

#include "core/Callback.h"
#include "core/Log.h"

RemoteWindowQueue::RemoteWindowQueue(const std::atomic<RemoteWindowActions*>& actions)
    : actions_(actions), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

RemoteWindowQueue::~RemoteWindowQueue() {
    Stop();
}

bool RemoteWindowQueue::Start() {
    if (thread_.Start(MakeDirectCallback(this, &RemoteWindowQueue::Run)))
        return true;
    LogWin32Failure(L"Remote Control", L"starting the window command thread", GetLastError(), logger::Severe);
    return false;
}

void RemoteWindowQueue::Post(Action action) {
    {
        ScopedLock lock(lock_);
        if (!queue_.empty() && queue_.back() == action)
            return;
        if (queue_.size() >= kMaxQueued) {
            if (!overflowLogged_)
                LogLine(logger::Warning,
                        L"Remote Control: window commands come faster than the windows take them: "
                        L"the surplus is dropped.");
            overflowLogged_ = true;
            return;
        }
        queue_.push_back(action);
    }
    SetEvent(wake_.Get());
}

void RemoteWindowQueue::Stop() {
    thread_.Stop();
    ScopedLock lock(lock_);
    queue_.clear();
}

bool RemoteWindowQueue::TakeNext(Action& action) {
    ScopedLock lock(lock_);
    if (queue_.empty()) {
        overflowLogged_ = false;
        return false;
    }
    action = queue_.front();
    queue_.pop_front();
    return true;
}

void RemoteWindowQueue::Run() {
    WorkerThread* self = WorkerThread::Current();
    const HANDLE events[] = {self->StopEvent(), wake_.Get()};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        Action action = nullptr;
        while (!self->StopRequested() && TakeNext(action)) {
            if (RemoteWindowActions* actions = actions_.load())
                (actions->*action)();
        }
    }
}
