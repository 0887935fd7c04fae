#include "core/BoundedCall.h"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "core/Callback.h"
#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"

namespace {

// One bounded run: its work, its thread and the event the caller waits on. The record outlives the
// wait: the thread refers to it until its body returns.
class BoundedThread {
public:
    explicit BoundedThread(std::function<void()> work) : work_(std::move(work)) {}

    bool Start() {
        done_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return done_ && thread_.Start(MakeDirectCallback(this, &BoundedThread::Run));
    }
    bool WaitDone(DWORD timeoutMs) { return WaitForSingleObject(done_.Get(), timeoutMs) == WAIT_OBJECT_0; }
    bool Returned() const { return returned_.load(std::memory_order_acquire); }
    // Joins the thread; short once the work has returned.
    void Join() { thread_.Stop(); }

private:
    void Run() {
        work_();
        returned_.store(true, std::memory_order_release);
        SetEvent(done_.Get());
    }

    std::function<void()> work_;
    std::atomic<bool> returned_{false};
    UniqueEvent done_;
    WorkerThread thread_;
};

// Runs that outlived their wait, freed by a later run once their work has returned. Never freed
// itself: a parked thread may still be running while the process's statics are destroyed.
struct ParkedRuns {
    CriticalSection lock;
    std::vector<std::unique_ptr<BoundedThread>> runs;
};

ParkedRuns& Parked() {
    static ParkedRuns* parked = new ParkedRuns();
    return *parked;
}

void FreeReturnedRuns() {
    ParkedRuns& parked = Parked();
    ScopedLock lock(parked.lock);
    std::erase_if(parked.runs, [](const std::unique_ptr<BoundedThread>& run) {
        if (!run->Returned())
            return false;
        run->Join();
        return true;
    });
}

}  // namespace

BoundedRun RunBounded(std::function<void()> work, DWORD timeoutMs) {
    FreeReturnedRuns();
    std::unique_ptr<BoundedThread> run(new (std::nothrow) BoundedThread(std::move(work)));
    if (!run || !run->Start())
        return BoundedRun::kNotStarted;
    if (run->WaitDone(timeoutMs)) {
        run->Join();
        return BoundedRun::kFinished;
    }
    ParkedRuns& parked = Parked();
    ScopedLock lock(parked.lock);
    try {
        parked.runs.push_back(std::move(run));
    } catch (const std::bad_alloc&) {
        run.release();  // the running thread still refers to it: left to the process's end
    }
    return BoundedRun::kTimedOut;
}
