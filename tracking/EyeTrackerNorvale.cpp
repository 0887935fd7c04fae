#include "tracking/EyeTrackerNorvale.h"

#include <cmath>
#include <string>

#include "core/Callback.h"
#include "core/StringA.h"
#include "core/Log.h"
#include "tracking/EyeTracker.h"
#include "tracking/GazeRecords.h"

namespace {

// The adapter that the library's callbacks reach. Callbacks hold the lock shared while they run;
// changing the target takes it exclusively, so once an adapter has been detached no callback is
// still inside it.
SRWLOCK gCallbackTargetLock = SRWLOCK_INIT;
EyeTrackerNorvale* gCallbackTarget = nullptr;

class SharedTargetLock {
public:
    SharedTargetLock() { AcquireSRWLockShared(&gCallbackTargetLock); }
    ~SharedTargetLock() { ReleaseSRWLockShared(&gCallbackTargetLock); }
    SharedTargetLock(const SharedTargetLock&) = delete;
    SharedTargetLock& operator=(const SharedTargetLock&) = delete;
};

class ExclusiveTargetLock {
public:
    ExclusiveTargetLock() { AcquireSRWLockExclusive(&gCallbackTargetLock); }
    ~ExclusiveTargetLock() { ReleaseSRWLockExclusive(&gCallbackTargetLock); }
    ExclusiveTargetLock(const ExclusiveTargetLock&) = delete;
    ExclusiveTargetLock& operator=(const ExclusiveTargetLock&) = delete;
};

// The library reports a missing value as 0.0.
double ValueOrNaN(double value) {
    return value == 0.0 ? kNoValue : value;
}

Vector2<double> GazeOf(const QvEyeSample& eye) {
    return Vector2<double>(ValueOrNaN(eye.gazeX), ValueOrNaN(eye.gazeY));
}

Vector3<double> EyePositionOf(const QvEyeSample& eye) {
    return Vector3<double>(ValueOrNaN(eye.eyePositionX), ValueOrNaN(eye.eyePositionY), ValueOrNaN(eye.eyePositionZ));
}

// A zeroed record: the words the program does not read become 0, the doubles NaN only where set.
TrackingStatus ZeroedStatus() {
    TrackingStatus status;
    for (TrackingStatusEye* eye : {&status.left, &status.right, &status.both}) {
        eye->words[0] = eye->words[1] = 0;
        eye->relativePosition = Vector3<double>(0.0, 0.0, 0.0);
        eye->positionRating = Vector3<double>(0.0, 0.0, 0.0);
        eye->extra[0] = eye->extra[1] = eye->extra[2] = 0.0;
    }
    return status;
}

}  // namespace

EyeTrackerNorvale::EyeTrackerNorvale(TrackerAdapterSetup setup)
    : wakeEvent(CreateEventW(nullptr, FALSE, TRUE, nullptr)), setup_(std::move(setup)) {
    // Before EyeTracker::Instance(), which may create the manager and so overwrite the error.
    if (!wakeEvent)
        LogWin32Failure(L"EyeTrackerNorvale", L"CreateEventW", GetLastError(), logger::Severe);
    manager_ = setup_.manager ? setup_.manager : EyeTracker::Instance();
}

EyeTrackerNorvale::~EyeTrackerNorvale() {
    // The owner shuts the adapter down first, which leaves nothing to do here. Without that, no
    // callback and no connection thread may go on using the adapter being destroyed.
    shuttingDown_ = true;
    detachCallbacks();
    connection.Stop();
}

const QvFunctions& EyeTrackerNorvale::Qv() const {
    static const QvFunctions kNone;
    return bound_.load(std::memory_order_acquire) ? qv_ : kNone;
}

int32_t EyeTrackerNorvale::loadLibrary() {
    std::wstring path;
    library = LoadQuarvelLibrary(setup_.library, &path);
    if (!library) {
        LogLine(logger::Severe, L"The tracker library " + std::wstring(kQvLibraryFileName) + L" cannot be loaded");
        manager_->SetState(EyeTracker::ApiLibraryMissing);
        return kLibraryMissing;
    }

    std::vector<std::string> missing;
    QvFunctions functions = BindQuarvelFunctions(library, &missing);
    std::optional<QvVersion> version = ReadLibraryVersion(library);
    if (!version || *version < kQvMinimumVersion) {
        LogLine(logger::Severe, version ? L"The tracker library " + path + L" is too old: " +
                                              std::to_wstring(version->major) + L"." + std::to_wstring(version->minor) +
                                              L"." + std::to_wstring(version->build)
                                        : L"The tracker library " + path + L" has no version information");
        manager_->SetState(EyeTracker::ApiLibraryTooOld);
        return kLibraryTooOld;
    }
    // Without one of these the adapter could not drive the tracker at all; such a library is
    // treated as one from before the supported versions instead of being called into.
    if (!missing.empty()) {
        std::wstring names;
        for (const std::string& name : missing)
            names += (names.empty() ? L"" : L", ") + std::wstring(name.begin(), name.end());
        LogLine(logger::Severe, L"The tracker library " + path + L" lacks " + names);
        manager_->SetState(EyeTracker::ApiLibraryTooOld);
        return kLibraryTooOld;
    }

    QvSignFactors factors = SignFactorsFor(*version);
    for (int axis = 0; axis < 3; ++axis) {
        positionFactors[axis] = factors.position[axis];
        ratingFactors[axis] = factors.rating[axis];
    }
    qv_ = functions;
    bound_.store(true, std::memory_order_release);
    LogLine(logger::Info, L"Tracker library " + path + L" version " + std::to_wstring(version->major) + L"." +
                              std::to_wstring(version->minor) + L"." + std::to_wstring(version->build));

    if (setup_.startConnection)
        startConnectionThread();
    return kInitialized;
}

void EyeTrackerNorvale::startConnectionThread() {
    if (!connection.Start(MakeDirectCallback(this, &EyeTrackerNorvale::connectionProc)))
        LogLine(logger::Severe, L"EyeTrackerNorvale: the connection thread could not be started");
}

void EyeTrackerNorvale::wakeConnection() {
    presenceCheckRequested = true;
    if (wakeEvent)
        SetEvent(wakeEvent.Get());
}

void EyeTrackerNorvale::attachCallbacks() {
    ExclusiveTargetLock lock;
    if (!shuttingDown_)
        gCallbackTarget = this;
}

void EyeTrackerNorvale::detachCallbacks() {
    ExclusiveTargetLock lock;
    if (gCallbackTarget == this)
        gCallbackTarget = nullptr;
}

int32_t QV_CALL EyeTrackerNorvale::sampleCallback(QvSample sample) {
    SharedTargetLock lock;
    if (gCallbackTarget)
        gCallbackTarget->processSample(sample);
    return kQvOk;
}

int32_t QV_CALL EyeTrackerNorvale::calibrationCallback(QvCalibrationPoint point) {
    SharedTargetLock lock;
    // Only the manager's current interface reports to it.
    if (gCallbackTarget && gCallbackTarget->manager_->Api() == gCallbackTarget &&
        gCallbackTarget->primedPoints_.Passes(point.number, point.x, point.y))
        gCallbackTarget->manager_->OnCalibrationPoint(point.number, point.x, point.y);
    return kQvOk;
}

void EyeTrackerNorvale::processSample(const QvSample& sample) {
    EyeTracker* manager = manager_;
    if (manager->Api() != this)
        return;
    lastSampleTime = Time::Now();

    GazeSample gaze;
    gaze.deviceTime = sample.timestamp;
    gaze.receiveTime = Time::Now();
    gaze.left = GazeOf(sample.leftEye);
    gaze.right = GazeOf(sample.rightEye);
    gaze.leftEyePosition = EyePositionOf(sample.leftEye);
    gaze.rightEyePosition = EyePositionOf(sample.rightEye);
    gaze.leftPupil = ValueOrNaN(sample.leftEye.pupilDiameter);
    gaze.rightPupil = ValueOrNaN(sample.rightEye.pupilDiameter);
    manager->OnGazeSample(gaze);

    // The status record that goes with the sample, fetched right after it on the same thread.
    QvTrackingStatus record{};
    if (CallQv(Qv().qv_GetTrackingStatus, &record) != kQvOk)
        return;
    TrackingStatus status = ZeroedStatus();
    const QvEyeStatus* blocks[] = {&record.leftEye, &record.rightEye, &record.bothEyes};
    TrackingStatusEye* eyes[] = {&status.left, &status.right, &status.both};
    for (int i = 0; i < 3; ++i) {
        const QvEyeStatus& block = *blocks[i];
        TrackingStatusEye& eye = *eyes[i];
        Vector3<double> position(ValueOrNaN(block.relativePositionX), ValueOrNaN(block.relativePositionY),
                                 ValueOrNaN(block.relativePositionZ));
        if (position.HasNaN()) {
            eye.relativePosition = position;
            eye.positionRating = Vector3<double>(kNoValue, kNoValue, kNoValue);
            continue;
        }
        eye.relativePosition = Vector3<double>(position.x * positionFactors[0], position.y * positionFactors[1],
                                               position.z * positionFactors[2]);
        eye.positionRating =
            Vector3<double>(block.positionRatingX * ratingFactors[0], block.positionRatingY * ratingFactors[1],
                            block.positionRatingZ * ratingFactors[2]);
    }
    status.deviceTime = record.timestamp;
    status.receiveTime = Time::Now();
    manager->OnTrackingStatus(status);
}

int32_t EyeTrackerNorvale::shutdown() {
    // From here on the library's callbacks find no adapter, and none is still running in this one.
    shuttingDown_ = true;
    detachCallbacks();
    connection.Stop();
    unregisterCallbacks();
    CallQv(Qv().qv_Quit);
    CallQv(Qv().qv_Disconnect);
    return 1;
}

void EyeTrackerNorvale::clearSerialNumber() {
    ScopedLock lock(fieldLock);
    serialNumber.Clear();
}

StringW EyeTrackerNorvale::currentCalibrationName() const {
    ScopedLock lock(fieldLock);
    return calibrationName;
}

void EyeTrackerNorvale::setCalibrationName(const StringW& name) {
    ScopedLock lock(fieldLock);
    calibrationName = name;
}

std::string EyeTrackerNorvale::encodedCalibrationName() const {
    StringA narrow(currentCalibrationName().UrlEncode());
    return std::string(narrow.CStr(), narrow.length);
}

std::wstring EyeTrackerNorvale::serverProcessName(const wchar_t* familyServer) const {
    return setup_.serverProcessName.empty() ? std::wstring(familyServer) : setup_.serverProcessName;
}
