// The record through which every service thread and every window's GUI thread is started, asked to
// stop and joined. A running body finds its own record through one process-wide thread-local slot
// (`WorkerThread::Current`), so it reaches its stop flag and stop event without being given them:
//
//   while (!WorkerThread::Current()->StopRequested()) {
//       HANDLE events[] = {WorkerThread::Current()->StopEvent(), ownEvent};
//       WaitForMultipleObjects(2, events, FALSE, INFINITE);
//       ...
//   }
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"

class Callback;

class WorkerThread {
public:
    WorkerThread();
    // Deletes the task and closes the handles without waiting: owners call Stop first.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Takes task and runs task->Call() on a new thread; the record keeps the task until the next
    // Start or its end. A stopped record may be started again. Refused (false, task deleted) while
    // the record's thread is still running; false also when the thread cannot be created.
    bool Start(std::unique_ptr<Callback> task);

    // Asks the body to stop (flag and event) and waits for the thread to end, then forgets it.
    // Called on the worker's own thread it only asks: a thread cannot wait for itself, so the
    // handle is joined by a later Stop or closed by the destructor. True also when there is no thread.
    bool Stop();

    // Asks the body to stop without waiting for it: the first half of stopping several threads at once.
    void RequestStop();
    // Stop that waits at most timeoutMs; false when the thread still runs then (it keeps its stop
    // request, and a later Stop joins it).
    bool Stop(DWORD timeoutMs);

    // The record of the calling thread; null on a thread that no WorkerThread started.
    static WorkerThread* Current();

    bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    HANDLE StopEvent() const { return stopEvent_.Get(); }
    // The thread's id, 0 when the record holds no thread (never started or joined by Stop).
    DWORD ThreadId() const { return threadId_.load(std::memory_order_acquire); }
    bool HasThread() const { return ThreadId() != 0; }
    bool IsCurrentThread() const { return ThreadId() == GetCurrentThreadId(); }

private:
    static DWORD WINAPI ThreadProc(void* record);

    std::atomic<bool> stopRequested_{false};
    UniqueEvent stopEvent_;  // manual reset; created by the first Start, reset by every Start
    std::unique_ptr<Callback> task_;
    UniqueKernelHandle thread_;
    std::atomic<DWORD> threadId_{0};
    CriticalSection lock_;  // Start, a joining Stop and the destructor, one at a time
};
