// The library's own thread, which calls the program back: every sample (pushed by a test, or made
// by the gaze generator at its rate) while the tracker is connected and a sample callback is
// registered, and every calibration point the calibration announces.
//
// One callback runs at a time, under callLock_. Changing a callback takes the same lock, so it
// waits for a callback in progress: once qv_SetSampleCallback (null) has returned, the old
// callback never runs again, and no further callback starts while a change waits for the lock.
// A callback may call the library (qv_GetTrackingStatus in particular),
// and even change a callback, on this thread: the lock is recursive.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "tracking/QuarvelApi.h"

class Delivery {
public:
    static Delivery& Instance();

    void SetSampleCallback(QvSampleCallback callback);
    void SetCalibrationCallback(QvCalibrationCallback callback);
    // status, when given, is what qv_GetTrackingStatus answers from the sample's delivery on.
    void Push(const QvSample& sample, const QvTrackingStatus* status);
    void Announce(const std::vector<QvCalibrationPoint>& points);
    // Every pushed sample and announced point delivered and no such callback running.
    bool WaitDelivered(std::uint32_t timeoutMs);
    // Something the thread depends on changed (connection, generator settings).
    void Wake();
    // Unregisters both callbacks (waiting for one in progress) and drops what is queued.
    void Reset();
    std::uint64_t DeliveredSamples() const { return delivered_.load(); }

private:
    struct PendingSample {
        QvSample sample;
        bool hasStatus;
        QvTrackingStatus status;
    };

    Delivery();
    static DWORD WINAPI ThreadProc(void* delivery);
    void Run();
    void CallSample(const QvSample& sample, const QvTrackingStatus* status);
    void CallCalibration(const QvCalibrationPoint& point);
    void Finished();

    // Waits (yielding) while a thread is changing a callback: the lock is not fair, and the
    // delivery thread would otherwise take it again and again ahead of the waiting thread.
    void LetChangesPass() const;

    std::recursive_mutex callLock_;
    std::atomic<int> pendingChanges_{0};
    std::atomic<QvSampleCallback> sampleCallback_{nullptr};
    std::atomic<QvCalibrationCallback> calibrationCallback_{nullptr};

    std::mutex queueLock_;
    std::condition_variable changed_;
    std::deque<PendingSample> samples_;
    std::deque<QvCalibrationPoint> announcements_;
    bool wake_ = false;
    bool busy_ = false;  // a queued item is being delivered
    std::atomic<std::uint64_t> delivered_{0};
};
