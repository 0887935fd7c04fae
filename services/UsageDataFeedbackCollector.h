// The usage recorder: how the program is used, as compact binary records (services/UsageRecords.h)
// in an in-memory buffer. It hears every activation of a recorded control (by mouse, touch or
// keyboard, or by gaze), every settings change (its first records are a snapshot of all settings)
// and the power source the gaze overlay reports. Each record is preceded by a time record when the
// second changed. When the buffer grows past 8192 bytes, its worker takes the buffer, compresses it
// with zlib and hands it to the feedback uploader; the next record starts a new stream.
//
// Threads: records are appended on the threads that announce them (settings notices on the
// changing thread, activations on the control's GUI thread, power on the overlay's); lock_ guards
// the buffer. Settings are read while lock_ is held, so the snapshot and every change notice take
// the locks in one order: lock_, then the settings store's. That order is safe because the store
// announces changes after leaving its lock (core/ConfigStore.h).
//
// The program's instance is created at the overlay's first power check and lives until the process
// ends; records still in the buffer then are lost. Other instances (tests) stop when destroyed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/StringA.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"

class ConfigStore;
class FeedbackUploader;
class UIWindowsControl;

class UsageDataFeedbackCollector : public Singleton<UsageDataFeedbackCollector> {
public:
    // A buffer longer than this is handed on.
    static constexpr uint32_t kFlushThreshold = 8192;

    // What the recorder works with; a null or empty member means the program's own.
    struct Options {
        ConfigStore* store = nullptr;           // the settings store singleton
        FeedbackUploader* uploader = nullptr;   // the uploader singleton, created at the first flush
        std::function<int64_t()> clock;         // seconds since 1970 (_time64)
        std::function<StringW()> serialNumber;  // the tracker interface's serial number
    };

    // Subscribes, starts the worker and records every setting once.
    explicit UsageDataFeedbackCollector(Options options);
    // Unsubscribes and stops the worker; the records still buffered are dropped.
    ~UsageDataFeedbackCollector();
    UsageDataFeedbackCollector(const UsageDataFeedbackCollector&) = delete;
    UsageDataFeedbackCollector& operator=(const UsageDataFeedbackCollector&) = delete;

    void RecordOnBattery();
    void RecordOnAcPower();
    // Listener of the settings store; AllReloaded records every setting.
    void OnSettingChanged(int32_t id);
    // Listeners of the two activation lists.
    void OnControlActivated(UIWindowsControl* control);
    void OnControlGazeActivated(UIWindowsControl* control);

    // The records not yet handed on.
    StringA PendingRecords() const;
    // "<serial>-<seconds>", with "none" for a missing serial number.
    StringW UploadName() const;

private:
    friend class Singleton<UsageDataFeedbackCollector>;
    UsageDataFeedbackCollector();

    // Appends records (already encoded) after a time record, then tests the threshold.
    void Append(const StringA& records);
    // The same under lock_; true when the buffer has grown past the threshold.
    bool AppendLocked(const StringA& records);
    // The time record due now; lastRecordTime_ is updated by the caller once it went in.
    StringA TimeRecord(int64_t now) const;
    StringA AllSettingRecords();
    void RunWorker();
    void HandOn(const StringA& batch);
    int64_t Now() const;
    ConfigStore& Store() const;

    Options options_;
    mutable CriticalSection lock_;  // guards buffer_ and lastRecordTime_
    StringA buffer_;
    int64_t lastRecordTime_ = 0;  // second of the last time record; 0: none since the last flush
    UniqueEvent flushEvent_;      // auto reset
    WorkerThread thread_;
};
