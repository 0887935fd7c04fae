#include "core/WorkerThread.h"

#include <mutex>

#include "core/Callback.h"

namespace {

// One slot for the whole process, allocated by the first record and never freed.
DWORD TlsIndex() {
    static std::once_flag once;
    static DWORD index = TLS_OUT_OF_INDEXES;
    std::call_once(once, [] { index = TlsAlloc(); });
    return index;
}

}  // namespace

WorkerThread::WorkerThread() {
    TlsIndex();
}

WorkerThread::~WorkerThread() = default;

bool WorkerThread::Start(std::unique_ptr<Callback> task) {
    if (!task || IsCurrentThread() || TlsIndex() == TLS_OUT_OF_INDEXES)
        return false;

    ScopedLock lock(lock_);
    if (thread_) {
        // A body that returned on its own (or stopped itself) leaves its handle behind; only a
        // thread that is still running keeps the record busy.
        if (WaitForSingleObject(thread_.Get(), 0) != WAIT_OBJECT_0)
            return false;
        thread_.Reset();
        threadId_.store(0, std::memory_order_release);
    }

    task_ = std::move(task);
    stopRequested_.store(false, std::memory_order_release);
    // The event stays signalled after a Stop; a restarted body must not see that old request.
    if (stopEvent_)
        ResetEvent(stopEvent_.Get());
    else
        stopEvent_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_)
        return false;

    DWORD id = 0;
    thread_.Reset(CreateThread(nullptr, 0, &WorkerThread::ThreadProc, this, 0, &id));
    if (!thread_)
        return false;
    threadId_.store(id, std::memory_order_release);
    return true;
}

bool WorkerThread::Stop() {
    return Stop(INFINITE);
}

bool WorkerThread::Stop(DWORD timeoutMs) {
    if (IsCurrentThread()) {
        RequestStop();
        return true;
    }
    ScopedLock lock(lock_);
    if (!thread_)
        return true;
    RequestStop();
    if (WaitForSingleObject(thread_.Get(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    thread_.Reset();
    threadId_.store(0, std::memory_order_release);
    return true;
}

void WorkerThread::RequestStop() {
    stopRequested_.store(true, std::memory_order_release);
    if (stopEvent_)
        SetEvent(stopEvent_.Get());
}

WorkerThread* WorkerThread::Current() {
    DWORD index = TlsIndex();
    if (index == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<WorkerThread*>(TlsGetValue(index));
}

DWORD WINAPI WorkerThread::ThreadProc(void* record) {
    auto* self = static_cast<WorkerThread*>(record);
    // Also stored here: the body may ask IsCurrentThread before Start has stored the id.
    self->threadId_.store(GetCurrentThreadId(), std::memory_order_release);
    TlsSetValue(TlsIndex(), self);
    self->task_->Call();
    return 0;
}
