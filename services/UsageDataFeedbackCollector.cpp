/*
 * Collects encoded usage records in buffer_ and passes them on in compressed batches. Event
 * handlers and the power methods build a record and add it under lock_ through AppendLocked, which
 * puts a time record in front when one is due and reports when the threshold is passed. The caller
 * then signals flushEvent_, and the worker takes the whole buffer, resets the time base and
 * compresses and enqueues the batch outside the lock. buffer_ and lastRecordTime_ belong together:
 * the time steps make sense only relative to the start time in the same batch.
 */
#include "services/UsageDataFeedbackCollector.h"

#include <zlib.h>

#include <ctime>

#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "services/FeedbackUploader.h"
#include "services/UsageRecords.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "ui/UIWindowsControl.h"

namespace {

constexpr int kCompressionLevel = 9;

StringW TrackerSerialNumber() {
    EyeTracker* tracker = EyeTracker::Existing();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    return api ? api->getSerialNumber() : StringW();
}

// zlib format with its header; false when compress2 fails.
bool Compress(const StringA& input, StringA& output) {
    // length goes into compress2 as the room available and comes back as the bytes written.
    // compressBound gives the worst case, so the output is reserved at that size and cut to the
    // real length at the end.
    uLongf length = compressBound(input.length);
    if (length > UINT32_MAX - 1 || !output.Reserve(static_cast<unsigned>(length)))
        return false;
    const int result = compress2(reinterpret_cast<Bytef*>(output.Storage()), &length,
                                 reinterpret_cast<const Bytef*>(input.CStr()), input.length, kCompressionLevel);
    if (result != Z_OK) {
        LogLine(logger::Warning,
                L"Usage recorder: compress2 failed with " + std::to_wstring(result) + L"; the batch is dropped.");
        return false;
    }
    return output.SetLength(static_cast<unsigned>(length));
}

}  // namespace

UsageDataFeedbackCollector::UsageDataFeedbackCollector() : UsageDataFeedbackCollector(Options{}) {}

UsageDataFeedbackCollector::UsageDataFeedbackCollector(Options options)
    : options_(std::move(options)), flushEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!flushEvent_)
        LogWin32Failure(L"Usage recorder", L"CreateEventW", GetLastError());
    else if (!thread_.Start(MakeDirectCallback(this, &UsageDataFeedbackCollector::RunWorker)))
        LogLine(logger::Warning, L"Usage recorder: the worker thread cannot be started.");

    // Subscribed before the snapshot, so no change falls between the two.
    ControlActivatedEvent.Add(this, MakeDirectCallback(this, &UsageDataFeedbackCollector::OnControlActivated, nullptr));
    ControlGazeActivatedEvent.Add(
        this, MakeDirectCallback(this, &UsageDataFeedbackCollector::OnControlGazeActivated, nullptr));
    Store().changeListeners.Add(this, MakeDirectCallback(this, &UsageDataFeedbackCollector::OnSettingChanged,
                                                         static_cast<int32_t>(AllReloaded)));
    // AllReloaded stands for no single setting; it makes the handler record the complete set.
    OnSettingChanged(AllReloaded);
}

UsageDataFeedbackCollector::~UsageDataFeedbackCollector() {
    // Remove waits for deliveries in flight, so none runs on a half-destroyed recorder.
    ControlActivatedEvent.Remove(this);
    ControlGazeActivatedEvent.Remove(this);
    Store().changeListeners.Remove(this);
    // The worker uses lock_, buffer_ and flushEvent_, so it is stopped while these members still
    // exist.
    thread_.Stop();
}

ConfigStore& UsageDataFeedbackCollector::Store() const {
    return options_.store ? *options_.store : *ConfigStore::Instance();
}

int64_t UsageDataFeedbackCollector::Now() const {
    return options_.clock ? options_.clock() : _time64(nullptr);
}

void UsageDataFeedbackCollector::RecordOnBattery() {
    Append(UsageRecord(UsageOnBattery).Bytes());
}

void UsageDataFeedbackCollector::RecordOnAcPower() {
    Append(UsageRecord(UsageOnAcPower).Bytes());
}

StringA UsageDataFeedbackCollector::AllSettingRecords() {
    StringA records;
    for (int32_t id : Store().GetIds()) {
        const StringA record = SettingRecord(Store(), id);
        records.Append(record.CStr(), record.length);  // whole or not at all
    }
    return records;
}

// Does not go through Append, because the value would then be read before lock_ is taken: one
// thread could read 1, another store and record 2, and the first then append its stale 1 as the
// newest entry.
void UsageDataFeedbackCollector::OnSettingChanged(int32_t id) {
    bool flush = false;
    {
        // Read under lock_: whichever record comes last in the stream holds the newest value.
        ScopedLock lock(lock_);
        flush = AppendLocked(id == AllReloaded ? AllSettingRecords() : SettingRecord(Store(), id));
    }
    // Signalled after the lock is released, so the woken worker does not run straight into it.
    if (flush)
        SetEvent(flushEvent_.Get());
}

void UsageDataFeedbackCollector::OnControlActivated(UIWindowsControl* control) {
    Append(ActivationRecord(control->DescribeUsage(), false));
}

void UsageDataFeedbackCollector::OnControlGazeActivated(UIWindowsControl* control) {
    Append(ActivationRecord(control->DescribeUsage(), true));
}

// With no time recorded yet, a record at second 1000 gets a start time of 1000; another in the
// same second gets nothing, and one at 1003 gets a step of 3.
StringA UsageDataFeedbackCollector::TimeRecord(int64_t now) const {
    if (now == lastRecordTime_)
        return StringA();
    if (lastRecordTime_ == 0)
        return UsageRecord(UsageStartTime).Number(now).Bytes();
    return UsageRecord(UsageTimeStep).Number(now - lastRecordTime_).Bytes();
}

void UsageDataFeedbackCollector::Append(const StringA& records) {
    bool flush = false;
    {
        ScopedLock lock(lock_);
        flush = AppendLocked(records);
    }
    if (flush)
        SetEvent(flushEvent_.Get());
}

// The caller must hold lock_. Time record and records are joined in timed first, so that a single
// append puts both into buffer_ or neither. Empty input, such as a control that is not recorded,
// adds no time record either.
bool UsageDataFeedbackCollector::AppendLocked(const StringA& records) {
    if (records.length == 0)
        return false;
    const int64_t now = Now();  // under the lock, so time steps never go backwards
    StringA timed = TimeRecord(now);
    if (now != lastRecordTime_ && timed.length == 0)
        return false;  // no memory for the time record: the records would carry a wrong time
    const uint32_t timedBefore = timed.length;
    timed.Append(records.CStr(), records.length);
    const uint32_t before = buffer_.length;
    // If the records did not fit behind the time record, timed is discarded, so no time record is
    // stored alone.
    if (timed.length != timedBefore)
        buffer_.Append(timed.CStr(), timed.length);
    if (buffer_.length == before)
        return false;  // dropped whole: the buffer cannot grow
    // Moved on only once the bytes are stored; after a failed append the next step is still
    // measured from the last time the stream really contains.
    lastRecordTime_ = now;
    return buffer_.length > kFlushThreshold;
}

StringA UsageDataFeedbackCollector::PendingRecords() const {
    ScopedLock lock(lock_);
    return buffer_;
}

// The time is that of the call, not of the records in the batch. Without a serial number the name
// looks like "none-1700000000".
StringW UsageDataFeedbackCollector::UploadName() const {
    StringW serial = options_.serialNumber ? options_.serialNumber() : TrackerSerialNumber();
    if (serial.length == 0)
        serial = StringW(L"none");
    return StringW(L"%ls-%lld", serial.CStr(), static_cast<long long>(Now()));
}

// Sleeps until a stop or a flush is signalled and tests for the stop first, so records buffered at
// that point are not handed on.
void UsageDataFeedbackCollector::RunWorker() {
    while (!thread_.StopRequested()) {
        const HANDLE events[] = {thread_.StopEvent(), flushEvent_.Get()};
        WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (thread_.StopRequested())
            break;
        StringA batch;
        {
            ScopedLock lock(lock_);
            batch = std::move(buffer_);
            buffer_.Clear();
            // Has to happen in the same locked section as taking the buffer: the next record then
            // begins with a full start time, and each batch can be decoded without the one before
            // it.
            lastRecordTime_ = 0;
        }
        // Several appends past the threshold can signal more than once, so a wake-up may find the
        // buffer already taken.
        if (batch.length != 0)
            HandOn(batch);
    }
}

// The batch has already left buffer_, so it is lost if compression fails or there is no uploader.
void UsageDataFeedbackCollector::HandOn(const StringA& batch) {
    StringA compressed;
    if (!Compress(batch, compressed))
        return;
    FeedbackUploader* uploader = options_.uploader ? options_.uploader : FeedbackUploader::Instance();
    if (uploader)
        uploader->Enqueue(L"upload.php", L"usage", compressed, UploadName());
}
