#include "tracking/EyeTrackerQvl.h"

#include "core/Log.h"
#include "core/Process.h"
#include "tracking/EyeTracker.h"

namespace {

// Highest calibration point number the tracker knows.
constexpr int32_t kMaxQvlCalibrationPoint = 13;
// Between the two loads of the second family, which needs a moment before the second one holds.
constexpr DWORD kSecondLoadDelayMs = 750;

}  // namespace

EyeTrackerQvl::EyeTrackerQvl(TrackerAdapterSetup setup) : EyeTrackerNorvale(std::move(setup)) {}

int32_t EyeTrackerQvl::initialize() {
    return loadLibrary();
}

bool EyeTrackerQvl::registerCallbacks() {
    // The target first, so the very first callback finds it.
    attachCallbacks();
    CallQv(Qv().qv_SetSampleCallback, &EyeTrackerNorvale::sampleCallback);
    CallQv(Qv().qv_SetCalibrationCallback, &EyeTrackerNorvale::calibrationCallback);
    return true;
}

bool EyeTrackerQvl::unregisterCallbacks() {
    CallQv(Qv().qv_SetSampleCallback, static_cast<QvSampleCallback>(nullptr));
    CallQv(Qv().qv_SetCalibrationCallback, static_cast<QvCalibrationCallback>(nullptr));
    return true;
}

int32_t EyeTrackerQvl::getAccuracy(QvAccuracy* accuracy, int32_t) {
    return CallQv(Qv().qv_GetAccuracy, accuracy);
}

bool EyeTrackerQvl::isDeviceNameSupported(const StringW& name) {
    return name == L"Quarvel Assistive";
}

EyeTrackerQvlNG::EyeTrackerQvlNG(TrackerAdapterSetup setup) : EyeTrackerQvl(std::move(setup)) {
    // Until a stored calibration is loaded, the device holds only what it settled on at connect.
    provisionalCalibration = true;
    primeCalibration = true;
}

bool EyeTrackerQvlNG::isDeviceNameSupported(const StringW& name) {
    return name == L"Quarvel Alto Assistive" || name == L"Quarvel Sola Assistive";
}

int32_t EyeTrackerQvlNG::shutdown() {
    EyeTrackerNorvale::shutdown();
    restoreIdleStates();
    if (uint32_t server = findServerProcess(nullptr))
        TerminateProcessById(server);
    runLutTool();
    return 1;
}

bool EyeTrackerQvlNG::saveCalibration(const StringW& name) {
    // The one exception to "a provisional calibration is never saved": while the program is
    // suspended, so the calibration of a suspended session is kept.
    EyeTracker* manager = Manager();
    bool provisionalAllowed = manager && manager->suspended;
    return saveNamedCalibration(name, provisionalAllowed, false);
}

bool EyeTrackerQvlNG::loadCalibration(const StringW& name) {
    return loadCalibrationChecked(name) == CalibrationLoad::Loaded;
}

EyeTrackerAPI::CalibrationLoad EyeTrackerQvlNG::loadCalibrationChecked(const StringW& name) {
    StringW previous = currentCalibrationName();
    LogInfo(std::wstring(L"loadCalibration called... ") + previous.CStr() + name.CStr());
    if (name.length != 0)
        setCalibrationName(name);
    if (!Qv().qv_LoadCalibration)
        return CalibrationLoad::Failed;
    if (CallQv(Qv().qv_IsConnected) != kQvOk) {
        LogInfo(L"...not connected");
        return CalibrationLoad::Failed;
    }
    std::string encoded = encodedCalibrationName();
    if (const int32_t result = Qv().qv_LoadCalibration(encoded.c_str()); result != kQvOk) {
        setCalibrationName(previous);
        LogInfo(L"...load calib failed");
        // The connected server's plain refusal is its answer for a name it does not hold.
        return result == kQvFailed ? CalibrationLoad::NotFound : CalibrationLoad::Failed;
    }
    provisionalCalibration = false;

    bool anyQuality = false;
    for (int32_t number = 1; number <= kMaxQvlCalibrationPoint && !anyQuality; ++number)
        anyQuality = getCalibrationQuality(number, nullptr);
    if (!anyQuality) {
        LogInfo(L"...not any quality return true");
        return CalibrationLoad::Loaded;
    }
    // Only kQvOk is a success: any other code of the second load is a failure too.
    Sleep(kSecondLoadDelayMs);
    if (Qv().qv_LoadCalibration(encoded.c_str()) != kQvOk) {
        setCalibrationName(StringW());
        LogInfo(L"...load failed on second attempt.");
        return CalibrationLoad::Failed;
    }
    LogInfo(L"...s'all good!");
    return CalibrationLoad::Loaded;
}
