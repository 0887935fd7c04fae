// The tracker manager: the one place where everything the tracker delivers comes together.
//
// The adapter hands every sample and status record to it on the tracker library's threads. Intake
// only combines the eyes, smooths, appends under sampleLock_ and wakes the worker; one worker
// thread then derives fixations, the pending blink, the filtered gaze point and the status colour
// from the last five seconds of samples (the pass, GazeAnalysis.cpp) and fires `listeners`, to
// which every top-level window subscribes its gaze tick. Readers on other threads use the locked
// getters, which return copies, or the few unlocked fields below.
//
// Lock order, only ever nested on the worker's thread: fixation -> sample; sample -> fixation ->
// blink; status -> sample; GetFixationAtGaze takes gaze inside fixation. Every other thread holds
// at most one of these locks at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/CallbackList.h"
#include "core/CriticalSection.h"
#include "core/LocalizedText.h"
#include "core/Singleton.h"
#include "core/Time.h"
#include "core/UniqueHandle.h"
#include "core/Vector.h"
#include "core/WorkerThread.h"
#include "tracking/GazeRecords.h"
#include "tracking/RingBuffer.h"

class EyeTrackerAPI;

class EyeTracker : public Singleton<EyeTracker> {
public:
    enum EState : int32_t {
        None = 0,
        ApiLibraryMissing = 1,
        ApiLibraryTooOld = 2,
        UnsupportedUsbPort = 4,
        UnsupportedUsbPortSola = 5,
        NoDevice = 6,
        ServerStartError251 = 7,
        ServerStartError212 = 8,
        ConnectionLost = 9,
        DriverInstalling = 10,
        DeviceBooting = 11,
        DriverInstallFailed = 12,
        Connecting1 = 13,
        Connecting2 = 14,
        Connecting3 = 15,
        ConnectFailed = 16,
        Tracking = 17,
    };

    // Bits of activationFlags: the activation method (one of the first three, written by the gaze
    // overlay) and the user-mouse hold, during which gaze-driven actions wait.
    static constexpr uint8_t kActivateByDwell = 0x01;
    static constexpr uint8_t kActivateByBlink = 0x02;
    static constexpr uint8_t kActivateBySwitch = 0x04;
    static constexpr uint8_t kActivationMethodMask = 0x07;
    static constexpr uint8_t kUserMouseHold = 0x08;

    struct CalibrationPoint {
        int32_t number = 0;  // 0: no point is active
        int32_t x = 0;       // tracked-screen pixels
        int32_t y = 0;
    };

    struct BufferCounts {
        size_t samples = 0;
        int32_t validCount = 0;    // samples whose corrected gaze is usable
        int32_t invalidCount = 0;  // the others
        size_t statuses = 0;
    };

    // "Now" for the hold deadline and the millisecond getters; tests pass a clock of their own.
    // Sample times come with the samples.
    using Clock = std::function<Time()>;

    // The program uses Instance(); tests may build their own manager.
    explicit EyeTracker(Clock clock = &Time::Now);
    EyeTracker(const EyeTracker&) = delete;
    EyeTracker& operator=(const EyeTracker&) = delete;

    // The order of these operations is fixed; the adapter and the connection thread call them.
    // Stops the worker, then shuts the tracker interface down and deletes it.
    virtual ~EyeTracker();
    // Logs and fires the listeners when the state changes; an unchanged state does nothing.
    virtual void SetState(int32_t state);
    // Combines and smooths the eyes, stores the sample and wakes the worker. The adapter fills
    // everything but leftRaw, rightRaw, combined and corrected.
    virtual void OnGazeSample(GazeSample sample);
    // Stores the record with the colour of the record before it (grey for the first).
    virtual void OnTrackingStatus(const TrackingStatus& status);
    virtual void OnCalibrationPoint(int32_t number, int32_t x, int32_t y);

    // Creates the worker's events and starts the worker; start-up calls it once, right after the
    // first Instance(). False when the events or the thread cannot be created.
    bool StartWorker();

    // Takes ownership of api (may be null) and initialises it; the previous interface is shut down
    // and deleted. Handing over the current interface again changes nothing.
    void SetApi(std::unique_ptr<EyeTrackerAPI> api);
    // The same for a concrete adapter; returns it, now owned by the manager, for callers that keep
    // talking to it.
    template <typename T>
    T* SetApi(std::unique_ptr<T> api) {
        T* handedOver = api.get();
        SetApi(std::unique_ptr<EyeTrackerAPI>(std::move(api)));
        return handedOver;
    }
    // The tracker interface, null when there is none.
    EyeTrackerAPI* Api() const { return api_.load(std::memory_order_acquire); }

    // Empties samples, offset corrections, counters, fixations, blink, gaze point and statuses,
    // one lock at a time. lastValidSample is kept.
    void ClearBuffers();

    // Starts the user-mouse hold or pushes its end to now + idleDelayMs; nothing when the delay is 0.
    void StartUserMouseHold();
    bool IsUserMouseHoldActive() const { return (activationFlags.load() & kUserMouseHold) != 0; }
    // Replaces the activation-method bits, keeping the hold bit.
    void SetActivationMethodFlags(uint8_t methodBits);

    // The switch handshake: the switch key requests (0 -> 1), a gazed-at control takes the request
    // (1 -> 0) and activates only when it got it, so one press activates at most one control. A
    // request that no control takes within kSwitchRequestLifetimeMs lapses: the next control dwelt
    // on, maybe minutes later, must not fire for an old press. Request is true for a new request,
    // false when it renewed a pending one; Take is true only for a request that was still fresh.
    static constexpr int64_t kSwitchRequestLifetimeMs = 1000;
    bool RequestSwitchActivation();
    bool TakeSwitchActivation();

    // The filtered gaze point; true when both coordinates are numbers.
    bool GetGazePoint(Vector2<double>& out) const;
    // The newest buffered sample; false when there is none.
    bool GetLatestSample(GazeSample& out) const;
    bool GetLastFixation(Fixation& out) const;
    // The newest fixation while the gaze point is still within 60 px of its first point (or while
    // there is no gaze point).
    bool GetFixationAtGaze(Fixation& out) const;
    // The pending blink; reading does not consume it.
    bool GetBlink(BlinkEvent& out) const;
    // The newest status record, or a default one with the grey colour.
    TrackingStatus GetTrackingStatus() const;
    // -1 when there was no usable combined gaze since start.
    int32_t GetMsSinceValidGaze() const;
    // -1 when the buffer is empty; negative when the newest sample lies in the future.
    int32_t GetMsSinceLatestSample() const;
    // The fixations found by the last pass, oldest first.
    std::vector<Fixation> GetFixations() const;
    BufferCounts GetBufferCounts() const;

    int32_t GetState() const { return state_.load(std::memory_order_acquire); }
    LocalizedText GetStateText() const;
    // 1 tracking, 2 passing states, 3 states that need a change before the tracker works, 0 none.
    int32_t GetStateSeverity() const;

    // Written by the library's calibration callback; the three values are kept together.
    CalibrationPoint GetLastCalibrationPoint() const;
    // The wizard takes back a point number it has handled.
    void SetLastCalibrationPointNumber(int32_t number);
    // The same, only while the number is still expected: a report written since then stays. True
    // when it was replaced.
    bool ReplaceLastCalibrationPointNumber(int32_t expected, int32_t number);

    // The worker thread's body: one pass per wake-up until the stop flag is set.
    void RunWorker();
    // One pass of the worker, on the calling thread.
    void RunPass();

    // Subscribers get a notice after every pass and on every state change (always async).
    CallbackList listeners;

    // Copies of the gaze settings, written by the gaze overlay at each settings change and read on
    // other threads without a lock (atomic: a reader sees the old or the new value, and one pass
    // with the old value does no harm).
    std::atomic<uint32_t> dwellStartDelayMs{0};
    std::atomic<uint32_t> dwellDurationMs{0};
    std::atomic<uint32_t> blinkMinMs{0};   // shortest eyes-closed gap that counts as a blink
    std::atomic<uint32_t> blinkMaxMs{0};   // longest one
    std::atomic<uint32_t> idleDelayMs{0};  // length of the user-mouse hold
    // Bits above; changed under stateLock_ by the overlay and by the hold, read anywhere.
    std::atomic<uint8_t> activationFlags{0};
    // Smoothing factor in [0, 0.75]. Atomic: a torn double on a 32-bit build would smooth with garbage.
    std::atomic<double> smoothing{0.1};
    // 1 while a switch activation is requested; changed only by compare-exchange.
    std::atomic<int32_t> switchRequest{0};
    // When the pending request was made or last renewed (microseconds of the manager's clock).
    std::atomic<uint64_t> switchRequestTime{0};
    std::atomic<bool> idleStatesFlag{false};  // the connection may disable the processor idle states
    std::atomic<bool> suspended{false};       // the program is suspended

private:
    // The steps of a pass, in order (GazeAnalysis.cpp).
    void PruneSamples();
    void PruneStatuses();
    void DetectFixations();
    void DetectBlink();
    void UpdateGazePoint();
    void UpdateStatusColour();
    void EndExpiredHold();

    void ClearBlink();
    // Sum of offset x 100 / max(|p - point|, 100) over the list; callers hold sampleLock_. Nothing
    // fills the list yet, so corrected gaze equals combined gaze.
    Vector2<double> OffsetCorrectionAt(const Vector2<double>& p) const;
    static LocalizedText TextOfState(int32_t state);

    Clock clock_;

    mutable CriticalSection sampleLock_;
    RingBuffer<GazeSample> samples_;  // oldest first, at most 5 s by device time after a pass
    int32_t validCount_ = 0;
    int32_t invalidCount_ = 0;
    std::vector<OffsetCorrection> offsetCorrections_;
    GazeSample lastValidSample_;  // the newest sample whose combined gaze was usable

    WorkerThread worker_;

    mutable CriticalSection gazeLock_;
    Vector2<double> gazePoint_;  // NaN: no gaze

    mutable CriticalSection fixationLock_;
    std::vector<Fixation> fixations_;  // oldest first

    mutable CriticalSection blinkLock_;
    BlinkEvent blink_;

    UniqueEvent sampleEvent_;  // set after every stored sample
    UniqueEvent wakeEvent_;    // set when a hold starts and at destruction

    std::atomic<EyeTrackerAPI*> api_{nullptr};

    mutable CriticalSection statusLock_;
    RingBuffer<TrackingStatus> statuses_;  // oldest first

    mutable CriticalSection stateLock_;  // holdDeadline_ and the hold bit
    Time holdDeadline_;

    mutable CriticalSection calibrationPointLock_;
    CalibrationPoint lastCalibrationPoint_;

    std::atomic<int32_t> state_{None};
};
