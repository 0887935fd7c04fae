// Building blocks for the tracker manager's tests: a manager on a clock the test sets, and samples
// placed on a common time line (device and receive clocks run together, offset by constants).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/Callback.h"
#include "core/Time.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "tracking/EyeTracker.h"
#include "tracking/GazeRecords.h"

namespace gazetest {

inline constexpr int64_t kDeviceStartUs = 4'000'000'000;             // the tracker's clock at t = 0
inline constexpr uint64_t kReceiveStartUs = 13'370'000'000'000'000;  // the system clock at t = 0
inline const Vector2<double> kNoGaze{kNoValue, kNoValue};

// t is microseconds on the test's time line.
inline Time ReceiveAt(int64_t t) {
    return Time(kReceiveStartUs + static_cast<uint64_t>(t));
}
inline Time ReceiveAtMs(int64_t ms) {
    return ReceiveAt(ms * 1000);
}

inline GazeSample EyesAt(int64_t t, const Vector2<double>& left, const Vector2<double>& right) {
    GazeSample sample;
    sample.deviceTime = kDeviceStartUs + t;
    sample.receiveTime = ReceiveAt(t);
    sample.left = left;
    sample.right = right;
    sample.leftEyePosition = Vector3<double>(-30.0, 0.0, 600.0);
    sample.rightEyePosition = Vector3<double>(30.0, 0.0, 600.0);
    sample.leftPupil = sample.rightPupil = 3.5;
    return sample;
}

// Both eyes on one point, so the combined (and corrected) gaze is that point.
inline GazeSample GazeAt(int64_t t, const Vector2<double>& point) {
    return EyesAt(t, point, point);
}

// Counts the listener notices (delivered directly on the firing thread) and signals an event.
class ListenerProbe {
public:
    ListenerProbe() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    void Subscribe(EyeTracker& tracker) {
        tracker.listeners.Add(this, MakeDirectCallback(this, &ListenerProbe::OnNotice));
    }
    void OnNotice() {
        notices_ += 1;
        SetEvent(event_.Get());
    }
    int Notices() const { return notices_; }
    // True when a notice arrived within timeoutMs.
    bool Wait(DWORD timeoutMs) { return WaitForSingleObject(event_.Get(), timeoutMs) == WAIT_OBJECT_0; }

private:
    UniqueEvent event_;
    std::atomic<int> notices_{0};
};

// A manager whose "now" the test sets; smoothing off unless a test turns it on.
class ManagerFixture {
public:
    ManagerFixture() : tracker([this] { return now; }) { tracker.smoothing = 0.0; }

    void Feed(const GazeSample& sample) { tracker.OnGazeSample(sample); }

    // Feeds the samples and runs one pass with "now" at the newest receive time.
    void FeedAndPass(const std::vector<GazeSample>& samples) {
        for (const GazeSample& sample : samples) {
            Feed(sample);
            now = sample.receiveTime;
        }
        tracker.RunPass();
    }

    Time now = ReceiveAt(0);
    EyeTracker tracker;
};

}  // namespace gazetest
