/*
 * Calls the program back from one thread, which takes announced calibration points first, then
 * pushed samples, then samples it generates when they are due. Other threads hand it work through
 * the queues under queueLock_ and set wake_ to end its wait; the callbacks are guarded by
 * callLock_. The thread gives up queueLock_ before it calls back, so a callback can queue more
 * work. The tracker's lock is held just to copy settings or store a status record, not during a
 * callback.
 */
#include "standins/quarvel/Delivery.h"

#include <chrono>
#include <optional>

#include "core/LatencyStamps.h"
#include "core/UniqueHandle.h"
#include "standins/quarvel/GazeGenerator.h"
#include "standins/quarvel/TrackerState.h"

namespace {

// How long the idle thread sleeps before it looks at the connection again.
constexpr auto kIdleWait = std::chrono::milliseconds(100);

}  // namespace

Delivery& Delivery::Instance() {
    // Never destroyed: its thread runs until the process ends.
    static Delivery* delivery = new Delivery;
    return *delivery;
}

Delivery::Delivery() {
    latency::Prepare();
    DWORD id = 0;
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &Delivery::ThreadProc, this, 0, &id));
    if (!thread)
        OutputDebugStringA("QuarvelAPI stand-in: the delivery thread could not be started\n");
}

DWORD WINAPI Delivery::ThreadProc(void* delivery) {
    static_cast<Delivery*>(delivery)->Run();
    return 0;
}

void Delivery::SetSampleCallback(QvSampleCallback callback) {
    // Raised before the lock is requested, so the delivery thread holds off in LetChangesPass
    // instead of taking callLock_ for its next callback.
    ++pendingChanges_;
    {
        std::scoped_lock call(callLock_);
        sampleCallback_ = callback;
    }
    --pendingChanges_;
    Wake();
}

void Delivery::SetCalibrationCallback(QvCalibrationCallback callback) {
    ++pendingChanges_;
    {
        std::scoped_lock call(callLock_);
        calibrationCallback_ = callback;
    }
    --pendingChanges_;
    Wake();
}

// Must run before callLock_ is taken: a caller that held the lock here would keep the changing
// thread from ever lowering the counter.
void Delivery::LetChangesPass() const {
    while (pendingChanges_.load() > 0)
        SwitchToThread();
}

void Delivery::Push(const QvSample& sample, const QvTrackingStatus* status) {
    std::scoped_lock queue(queueLock_);
    samples_.push_back(PendingSample{sample, status != nullptr, status ? *status : QvTrackingStatus{}});
    wake_ = true;
    changed_.notify_all();
}

void Delivery::Announce(const std::vector<QvCalibrationPoint>& points) {
    if (points.empty())
        return;
    std::scoped_lock queue(queueLock_);
    announcements_.insert(announcements_.end(), points.begin(), points.end());
    wake_ = true;
    changed_.notify_all();
}

bool Delivery::WaitDelivered(std::uint32_t timeoutMs) {
    std::unique_lock queue(queueLock_);
    // busy_ covers the item that has left its queue but whose callback has not returned. Generated
    // samples do not count. Samples stay queued while the tracker is disconnected or has no sample
    // callback, so the wait then times out with false.
    return changed_.wait_for(queue, std::chrono::milliseconds(timeoutMs),
                             [this] { return samples_.empty() && announcements_.empty() && !busy_; });
}

void Delivery::Wake() {
    std::scoped_lock queue(queueLock_);
    wake_ = true;
    changed_.notify_all();
}

void Delivery::Reset() {
    ++pendingChanges_;
    {
        std::scoped_lock call(callLock_);
        sampleCallback_ = nullptr;
        calibrationCallback_ = nullptr;
    }
    --pendingChanges_;
    std::scoped_lock queue(queueLock_);
    samples_.clear();
    announcements_.clear();
    delivered_ = 0;
    wake_ = true;
    changed_.notify_all();
}

void Delivery::Finished() {
    std::scoped_lock queue(queueLock_);
    busy_ = false;
    changed_.notify_all();
}

void Delivery::CallSample(const QvSample& sample, const QvTrackingStatus* status) {
    LetChangesPass();
    std::scoped_lock call(callLock_);
    // Read again under the lock, since the callback may have been cleared after Run looked. The
    // sample is then dropped uncounted and the status record stays as it was.
    QvSampleCallback callback = sampleCallback_.load();
    if (!callback)
        return;
    if (status) {
        TrackerState& tracker = Tracker();
        std::scoped_lock lock(tracker.lock);
        tracker.status = *status;
        tracker.hasStatus = true;
    }
    latency::Record(latency::SampleCallback);
    callback(sample);
    ++delivered_;
}

void Delivery::CallCalibration(const QvCalibrationPoint& point) {
    std::uint32_t delayMs = 0;
    {
        TrackerState& tracker = Tracker();
        std::scoped_lock lock(tracker.lock);
        delayMs = tracker.announceDelayMs;
    }
    // Slept without a lock, so other threads can go on meanwhile; a callback changed during the
    // delay is the one that gets the point.
    if (delayMs != 0)
        Sleep(delayMs);
    LetChangesPass();
    std::scoped_lock call(callLock_);
    if (QvCalibrationCallback callback = calibrationCallback_.load())
        callback(point);
}

void Delivery::Run() {
    GeneratorSettings settings;
    GazeGenerator generator(settings);
    std::int64_t nextDueUs = 0;
    for (;;) {
        bool connected = false;
        std::optional<GazePoint> target;
        {
            TrackerState& tracker = Tracker();
            std::scoped_lock lock(tracker.lock);
            connected = tracker.IsConnected();
            // Changed settings start a new generator, from its seed and the start of its tour;
            // nextDueUs 0 makes its first sample due at once.
            if (!(tracker.generator == settings)) {
                settings = tracker.generator;
                generator = GazeGenerator(settings);
                nextDueUs = 0;
            }
            if (std::optional<QvCalibrationPoint> point = tracker.calibration.CurrentPoint())
                target = GazePoint{static_cast<double>(point->x), static_cast<double>(point->y)};
        }
        std::unique_lock queue(queueLock_);
        // Read under the queue lock: a callback cleared before a sample was pushed is then seen
        // as cleared, and the sample waits instead of being taken and dropped.
        const bool streaming = connected && sampleCallback_.load() != nullptr;
        if (!announcements_.empty()) {
            QvCalibrationPoint point = announcements_.front();
            announcements_.pop_front();
            // Set before the queue is unlocked; otherwise WaitDelivered could see empty queues and
            // no work in the moment before the callback.
            busy_ = true;
            queue.unlock();
            CallCalibration(point);
            Finished();
            continue;
        }
        if (streaming && !samples_.empty()) {
            PendingSample pending = samples_.front();
            samples_.pop_front();
            busy_ = true;
            queue.unlock();
            CallSample(pending.sample, pending.hasStatus ? &pending.status : nullptr);
            Finished();
            continue;
        }

        std::int64_t nowUs = TrackerClockMicroseconds();
        bool generating = streaming && settings.enabled;
        if (generating) {
            // At 60 Hz the period is 16666 microseconds, and a stream more than 166660 late starts
            // afresh from now. rateHz must be at least 1 here.
            std::int64_t periodUs = 1000000 / settings.rateHz;
            // After a pause the stream goes on at its rate instead of catching up in a burst.
            if (nextDueUs == 0 || nowUs - nextDueUs > 10 * periodUs)
                nextDueUs = nowUs;
            if (nowUs >= nextDueUs) {
                queue.unlock();
                QvTrackingStatus status;
                QvSample sample = generator.Next(nowUs, target, status);
                CallSample(sample, &status);
                // Counted from the due time, not from now, so late wake-ups do not add up: due at
                // 1000000 and served at 1003000, the next is due at 1016666.
                nextDueUs += periodUs;
                continue;
            }
        }
        auto wait = generating ? std::chrono::microseconds(nextDueUs - nowUs)
                               : std::chrono::duration_cast<std::chrono::microseconds>(kIdleWait);
        // A change followed by Wake after this pass read the tracker leaves wake_ set, so the wait
        // ends at once and the next pass sees it.
        changed_.wait_for(queue, wait, [this] { return wake_; });
        wake_ = false;
    }
}
