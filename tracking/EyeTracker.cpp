/*
 * Collects what the tracker delivers and hands it out to other threads as copies. A gaze sample
 * has its eyes combined, is smoothed and corrected, goes into the buffer under sampleLock_ and
 * wakes the worker, whose passes derive the fixations, blink and gaze point that the getters read.
 * The worker needs StartWorker; without its events samples are still stored, but nothing is woken.
 * Each group of data has its own lock, so two getters called in a row may reflect different
 * passes. The tracker interface is owned here through a raw atomic pointer that SetApi and the
 * destructor delete.
 */
#include "tracking/EyeTracker.h"

#include <algorithm>
#include <string>

#include "core/Callback.h"
#include "core/Log.h"
#include "tracking/EyeTrackerAPI.h"

namespace {

constexpr Color32i kGrey(128, 128, 128, 255);

// An eye counts when both coordinates are numbers and neither is zero.
Vector2<double> CombineEyes(const Vector2<double>& left, const Vector2<double>& right) {
    // With left (400, 300) and right (440, 320) the result is (420, 310). With one eye lost, the
    // other stands in unaveraged.
    bool leftUsable = IsUsable(left);
    bool rightUsable = IsUsable(right);
    if (leftUsable && rightUsable)
        return (left + right) / 2.0;
    if (leftUsable)
        return left;
    return right;  // usable or not, as received
}

// Pulls a usable point towards the previous usable one; a previous point without value leaves it.
void SmoothTowards(Vector2<double>& point, const Vector2<double>& previous, double a) {
    // The weight a belongs to the old point. The previous point is tested separately because a
    // sample is remembered for its combined gaze, so one of its eyes may hold no value.
    if (IsUsable(point) && !previous.HasNaN())
        point = point * (1.0 - a) + previous * a;
}

// A state without a row gets an empty text and severity 0, so a new state needs a row here to be
// visible to the user.
struct StateInfo {
    int32_t state;
    unsigned textId;
    int32_t severity;
};

// clang-format off
constexpr StateInfo kStates[] = {
    {EyeTracker::ApiLibraryMissing, 1088, 3},   {EyeTracker::ApiLibraryTooOld, 1089, 3},
    {EyeTracker::UnsupportedUsbPort, 1092, 3},  {EyeTracker::UnsupportedUsbPortSola, 1130, 3},
    {EyeTracker::NoDevice, 1091, 3},            {EyeTracker::ServerStartError251, 1093, 3},
    {EyeTracker::ServerStartError212, 1094, 3}, {EyeTracker::ConnectionLost, 1097, 2},
    {EyeTracker::DriverInstalling, 1095, 2},    {EyeTracker::DeviceBooting, 1129, 2},
    {EyeTracker::DriverInstallFailed, 1096, 3}, {EyeTracker::Connecting1, 1098, 2},
    {EyeTracker::Connecting2, 1099, 2},         {EyeTracker::Connecting3, 1100, 2},
    {EyeTracker::ConnectFailed, 1101, 3},       {EyeTracker::Tracking, 1102, 1},
};
// clang-format on

// Null for None and for values outside the table.
const StateInfo* FindState(int32_t state) {
    for (const StateInfo& info : kStates) {
        if (info.state == state)
            return &info;
    }
    return nullptr;
}

}  // namespace

EyeTracker::EyeTracker(Clock clock) : clock_(std::move(clock)) {
    gazePoint_ = Vector2<double>(0.0, 0.0);
}

EyeTracker::~EyeTracker() {
    if (wakeEvent_)
        SetEvent(wakeEvent_.Get());
    worker_.Stop();
    // The interface is shut down before the events close: a tracker library still delivering
    // samples would otherwise signal a closed (or reused) handle.
    EyeTrackerAPI* api = api_.exchange(nullptr);
    if (api)
        api->shutdown();
    sampleEvent_.Reset();
    wakeEvent_.Reset();
    delete api;
}

// Returns true at once when the worker already runs. Both events are auto-reset: one signal
// releases one wait.
bool EyeTracker::StartWorker() {
    // The running worker waits on the events; they must not be replaced under it.
    if (worker_.HasThread())
        return true;
    // Both start signalled, so the first pass runs at once.
    sampleEvent_.Reset(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    // Read before the second CreateEventW call, which could overwrite the thread's last error.
    DWORD sampleError = sampleEvent_ ? 0 : GetLastError();
    wakeEvent_.Reset(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    DWORD wakeError = wakeEvent_ ? 0 : GetLastError();
    if (!sampleEvent_ || !wakeEvent_) {
        LogWin32Failure(L"EyeTracker", L"CreateEventW", sampleError ? sampleError : wakeError, logger::Severe);
        return false;
    }
    if (!worker_.Start(MakeDirectCallback(this, &EyeTracker::RunWorker))) {
        LogLine(logger::Severe, L"EyeTracker: the worker thread could not be started");
        return false;
    }
    return true;
}

// The old interface is shut down and deleted before the new one is initialised, so the two never
// run side by side.
void EyeTracker::SetApi(std::unique_ptr<EyeTrackerAPI> api) {
    EyeTrackerAPI* previous = api_.load(std::memory_order_acquire);
    if (api.get() == previous) {
        (void)api.release();  // already owned here
        // Without the release, the unique_ptr would delete the interface that api_ still points
        // to.
        return;
    }
    if (previous) {
        previous->shutdown();
        delete previous;
    }
    EyeTrackerAPI* current = api.release();
    // Published before initialize(), so code that runs during initialisation already finds the new
    // interface through Api().
    api_.store(current, std::memory_order_release);
    // A failure shows as the state the adapter sets.
    if (current)
        current->initialize();
}

void EyeTracker::SetState(int32_t state) {
    // The exchange compares and stores in one step: when two threads report the same new state,
    // only one of them logs and fires.
    if (state_.exchange(state, std::memory_order_acq_rel) == state)
        return;
    LogInfo(std::wstring(L"ET Status Changed: ") + TextOfState(state).GetText().CStr());
    listeners.Fire(true);
}

void EyeTracker::OnGazeSample(GazeSample sample) {
    bool clockRestarted = false;
    {
        // The lock is given up again before ClearBuffers, which takes this lock and the others one
        // at a time. The comparison is with the oldest buffered sample, so a sample that is merely
        // a little late, yet newer than the oldest, clears nothing.
        ScopedLock lock(sampleLock_);
        clockRestarted = !samples_.empty() &&
                         static_cast<uint64_t>(samples_.front().deviceTime) > static_cast<uint64_t>(sample.deviceTime);
    }
    // A tracker whose clock starts again makes every buffered time meaningless.
    if (clockRestarted)
        ClearBuffers();

    {
        ScopedLock lock(sampleLock_);
        // Combined from the unsmoothed eyes, and the raw copies are taken here too, because the
        // smoothing below overwrites left and right.
        sample.combined = CombineEyes(sample.left, sample.right);
        sample.leftRaw = sample.left;
        sample.rightRaw = sample.right;

        // Smoothing follows the chain of usable samples; the first sample after a clear is taken
        // as it is.
        double factor = smoothing.load(std::memory_order_relaxed);
        if (factor > 0.0 && !samples_.empty()) {
            // The 0.99 keeps the old point's weight below 1 even for a factor of 1, so a new
            // sample always counts. With factor 0.1, a is 0.099: previous x 500 and new x 600 give
            // 590.1.
            double a = 0.99 * factor;
            SmoothTowards(sample.left, lastValidSample_.left, a);
            SmoothTowards(sample.right, lastValidSample_.right, a);
            SmoothTowards(sample.combined, lastValidSample_.combined, a);
        }

        // Computed from the smoothed point; the counters follow this corrected value, while
        // lastValidSample_ below follows the combined one.
        sample.corrected = sample.combined + OffsetCorrectionAt(sample.combined);
        if (IsUsable(sample.corrected))
            ++validCount_;
        else
            ++invalidCount_;
        samples_.push_back(sample);
        if (IsUsable(sample.combined))
            lastValidSample_ = sample;
    }
    if (sampleEvent_)
        SetEvent(sampleEvent_.Get());
}

void EyeTracker::OnTrackingStatus(const TrackingStatus& status) {
    ScopedLock lock(statusLock_);
    // Read before push_back, after which back() is the new record itself.
    Color32i colour = statuses_.empty() ? kGrey : statuses_.back().colour;
    statuses_.push_back(status);
    statuses_.back().colour = colour;
}

void EyeTracker::OnCalibrationPoint(int32_t number, int32_t x, int32_t y) {
    ScopedLock lock(calibrationPointLock_);
    lastCalibrationPoint_ = {number, x, y};
}

EyeTracker::CalibrationPoint EyeTracker::GetLastCalibrationPoint() const {
    ScopedLock lock(calibrationPointLock_);
    return lastCalibrationPoint_;
}

void EyeTracker::SetLastCalibrationPointNumber(int32_t number) {
    ScopedLock lock(calibrationPointLock_);
    lastCalibrationPoint_.number = number;
}

// Compare and replace happen under one lock. If the caller has handled point 3 and the tracker has
// meanwhile reported 4, a call expecting 3 returns false and 4 stays.
bool EyeTracker::ReplaceLastCalibrationPointNumber(int32_t expected, int32_t number) {
    ScopedLock lock(calibrationPointLock_);
    if (lastCalibrationPoint_.number != expected)
        return false;
    lastCalibrationPoint_.number = number;
    return true;
}

void EyeTracker::ClearBuffers() {
    {
        ScopedLock lock(sampleLock_);
        samples_.clear();
        offsetCorrections_.clear();
        // The counters describe the buffered samples and are reset under the same lock, so
        // GetBufferCounts never sees one without the other.
        validCount_ = 0;
        invalidCount_ = 0;
    }
    {
        ScopedLock lock(fixationLock_);
        fixations_.clear();
    }
    {
        ScopedLock lock(blinkLock_);
        blink_ = BlinkEvent();
    }
    {
        ScopedLock lock(gazeLock_);
        // NaN rather than zero, since GetGazePoint reports any pair of numbers as a gaze point.
        gazePoint_ = Vector2<double>(kNoValue, kNoValue);
    }
    {
        ScopedLock lock(statusLock_);
        statuses_.clear();
    }
}

void EyeTracker::StartUserMouseHold() {
    uint32_t delayMs = idleDelayMs;
    if (delayMs == 0)
        return;
    ScopedLock lock(stateLock_);
    // With a delay of 500 ms, calls at 0 and 300 ms end the hold after 800 ms.
    holdDeadline_ = clock_() + static_cast<int>(delayMs);
    // fetch_or returns the old flags, so only the call that starts a hold wakes the worker; one
    // that prolongs it just moves the deadline.
    if (!(activationFlags.fetch_or(kUserMouseHold) & kUserMouseHold) && wakeEvent_)
        SetEvent(wakeEvent_.Get());
}

void EyeTracker::SetActivationMethodFlags(uint8_t methodBits) {
    // The load and store below are separate steps; without the lock a hold bit set between them
    // would be lost. Flags 0x09 with method 0x02 become 0x0A.
    ScopedLock lock(stateLock_);
    uint8_t flags = activationFlags.load();
    activationFlags.store(
        static_cast<uint8_t>((flags & ~kActivationMethodMask) | (methodBits & kActivationMethodMask)));
}

void EyeTracker::EndExpiredHold() {
    ScopedLock lock(stateLock_);
    // The comparison is strict: at the deadline itself the hold still stands.
    if ((activationFlags.load() & kUserMouseHold) && holdDeadline_ < clock_())
        activationFlags.fetch_and(static_cast<uint8_t>(~kUserMouseHold));
}

bool EyeTracker::RequestSwitchActivation() {
    // The time first: a control that takes the request sees the time that goes with it.
    switchRequestTime.store(clock_().microseconds);
    int32_t expected = 0;
    // False when a request was already pending; its time has been renewed above all the same.
    return switchRequest.compare_exchange_strong(expected, 1);
}

bool EyeTracker::TakeSwitchActivation() {
    int32_t expected = 1;
    if (!switchRequest.compare_exchange_strong(expected, 0))
        return false;
    // A lapsed request is used up all the same: it is gone either way.
    const int64_t age = clock_().MillisecondsSince(Time(switchRequestTime.load()));
    // An age of exactly 1000 ms still counts, 1001 does not, and a negative age, from a clock set
    // back, is refused.
    return age >= 0 && age <= kSwitchRequestLifetimeMs;
}

bool EyeTracker::GetGazePoint(Vector2<double>& out) const {
    ScopedLock lock(gazeLock_);
    out = gazePoint_;
    return !out.HasNaN();
}

bool EyeTracker::GetLatestSample(GazeSample& out) const {
    ScopedLock lock(sampleLock_);
    if (samples_.empty())
        return false;
    out = samples_.back();
    // Corrected again with the offsets in force now, which may differ from those at the sample's
    // arrival.
    if (!out.combined.HasNaN())
        out.corrected = out.combined + OffsetCorrectionAt(out.combined);
    return true;
}

bool EyeTracker::GetLastFixation(Fixation& out) const {
    ScopedLock lock(fixationLock_);
    if (fixations_.empty())
        return false;
    out = fixations_.back();
    return true;
}

bool EyeTracker::GetFixationAtGaze(Fixation& out) const {
    ScopedLock fixationLock(fixationLock_);
    if (fixations_.empty())
        return false;
    const Fixation& newest = fixations_.back();
    double distance;
    {
        ScopedLock gazeLock(gazeLock_);
        // Measured from the fixation's first point; exactly 60 px still counts as on it.
        distance = Distance(newest.first, gazePoint_);
    }
    // Without a gaze point the distance is NaN, which is not "greater".
    if (distance > 60.0)
        return false;
    out = newest;
    return true;
}

bool EyeTracker::GetBlink(BlinkEvent& out) const {
    ScopedLock lock(blinkLock_);
    if (blink_.gapMs == 0)
        return false;
    out = blink_;
    return true;
}

TrackingStatus EyeTracker::GetTrackingStatus() const {
    ScopedLock lock(statusLock_);
    if (!statuses_.empty())
        return statuses_.back();
    TrackingStatus none;
    none.colour = kGrey;
    return none;
}

int32_t EyeTracker::GetMsSinceValidGaze() const {
    ScopedLock lock(sampleLock_);
    // A device time of 0 means no usable sample was ever stored. ClearBuffers keeps
    // lastValidSample_, so the age runs on across a clear.
    if (lastValidSample_.deviceTime == 0)
        return -1;
    return static_cast<int32_t>(clock_().MillisecondsSince(lastValidSample_.receiveTime));
}

int32_t EyeTracker::GetMsSinceLatestSample() const {
    ScopedLock lock(sampleLock_);
    // Counts unusable samples too: a small value here beside a large GetMsSinceValidGaze means
    // samples arrive without usable gaze.
    if (samples_.empty())
        return -1;
    return static_cast<int32_t>(clock_().MillisecondsSince(samples_.back().receiveTime));
}

std::vector<Fixation> EyeTracker::GetFixations() const {
    ScopedLock lock(fixationLock_);
    return fixations_;
}

EyeTracker::BufferCounts EyeTracker::GetBufferCounts() const {
    // The two locks are taken one after the other, so the status count may be slightly newer than
    // the sample counts.
    BufferCounts counts;
    {
        ScopedLock lock(sampleLock_);
        counts.samples = samples_.size();
        counts.validCount = validCount_;
        counts.invalidCount = invalidCount_;
    }
    ScopedLock lock(statusLock_);
    counts.statuses = statuses_.size();
    return counts;
}

Vector2<double> EyeTracker::OffsetCorrectionAt(const Vector2<double>& p) const {
    Vector2<double> sum(0.0, 0.0);
    for (const OffsetCorrection& correction : offsetCorrections_) {
        // Full weight up to 100 px, then falling with distance: at 200 px an offset of (10, 0)
        // adds (5, 0). The lower bound also prevents a division by zero at the point itself.
        double weight = 100.0 / std::max(Distance(p, correction.point), 100.0);
        sum = sum + correction.offset * weight;
    }
    return sum;
}

LocalizedText EyeTracker::GetStateText() const {
    return TextOfState(GetState());
}

LocalizedText EyeTracker::TextOfState(int32_t state) {
    const StateInfo* info = FindState(state);
    return info ? LocalizedText(info->textId) : LocalizedText(L"");
}

int32_t EyeTracker::GetStateSeverity() const {
    const StateInfo* info = FindState(GetState());
    return info ? info->severity : 0;
}
