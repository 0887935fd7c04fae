// The first step of every gaze tick: the profile's calibration, kept inside the tracker server by
// name, follows the tracker. It is loaded when the tracker connects, saved when the tracker has a
// fresh one, loaded again when the tracker falls back to its provisional calibration, loaded once
// as a fallback, and the overlay keeps out of the way while a calibration runs.
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "gaze/TessivoOverlay.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"

void TessivoOverlay::KeepCalibration() {
    EyeTracker* tracker = Tracker();
    EyeTrackerAPI* api = tracker ? tracker->Api() : nullptr;
    if (!api)
        return;
    ConfigStore& store = Store();
    const bool startedByUser = store.GetBool(StartedByUser);
    // A start-up calibration is pending: nothing is loaded behind its back.
    const bool skip = startedByUser && store.GetBool(StartupCalibration);
    const int32_t status = api->getCalibrationStatus();
    const int32_t state = tracker->GetState();
    // Made anew on each use, so a profile switch takes effect at the next load or save.
    auto name = [&store] { return profilecalibration::CalibrationName(store.GetString(CurrentUserProfile)); };
    // The name under which the adapter last saved or loaded a calibration.
    auto noStoredName = [api] { return api->getCalibrationName().CStr()[0] == L'\0'; };

    if (state == EyeTracker::Connecting1 && noStoredName() && !skip) {
        LogInfo(L"Initial calibration load...");
        calibrationLoaded = api->loadCalibration(name());
    }

    if (status != lastCalibrationStatus && state == EyeTracker::Tracking) {
        LogInfo(L"Calibration state changed.....");
        switch (status) {
        case EyeTrackerAPI::NotCalibrated:
            LogInfo(L"Calibration status changed from 'uncalibrated'");
            if (!api->loadCalibration(name()))
                api->calibrate(EyeTrackerAPI::kProvisionalCalibration);
            break;
        case EyeTrackerAPI::Calibrated:
            if (noStoredName()) {
                LogInfo(L"Calibration status changed. Saving Calibration.");
                profilecalibration::SaveCurrentWithoutReload(store, *api);
            }
            break;
        case EyeTrackerAPI::CalibratedProvisionally:
            if (startedByUser && (store.GetInt(CalibrationMethod) < 1 || skip))
                break;
            LogInfo(L"Calibration status changed. Loading Calibration.");
            calibrationLoaded = api->loadCalibration(name());
            break;
        default: break;
        }
        lastCalibrationStatus = status;
    }

    if (!skip && state == EyeTracker::Tracking && !calibrationLoaded) {
        LogInfo(L"Fallback calibration load");
        calibrationLoaded = true;
        api->loadCalibration(name());
    }

    // Only what this step hid is shown again: a suspended program keeps its overlay hidden.
    if (status == EyeTrackerAPI::Calibrating) {
        if (IsShown()) {
            Hide();
            hiddenForCalibration_ = true;
        }
    } else if (hiddenForCalibration_) {
        hiddenForCalibration_ = false;
        if (!IsShown())
            Show(ShowDefaultMode);
    }
}
