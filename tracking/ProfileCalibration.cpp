/*
 * Switches profiles and saves calibrations under one process-wide lock. SwitchTo and both saves
 * take it first, then derive the calibration's name, from the profile given or from the store's
 * current one, and pass it to the tracker interface.
 */
#include "tracking/ProfileCalibration.h"

#include <atomic>
#include <optional>
#include <utility>

#include "core/ConfigStore.h"
#include "core/CriticalSection.h"
#include "tracking/EyeTrackerAPI.h"

namespace profilecalibration {

namespace {

CriticalSection& ProfileLock() {
    static CriticalSection lock;
    return lock;
}

std::atomic<int> waiting{0};

// Tries the lock first, so the count covers only threads that found it taken; it drops once the
// thread owns the lock.
ScopedLock EnterProfileLock() {
    if (std::optional<ScopedLock> free = ProfileLock().TryLock())
        return std::move(*free);
    ++waiting;
    ScopedLock lock(ProfileLock());
    --waiting;
    return lock;
}

}  // namespace

int ThreadsWaiting() {
    return waiting.load();
}

StringW CalibrationName(const StringW& profile) {
    StringW name(L"Tessivo_");
    name.Append(profile.CStr());
    return name;
}

void SwitchTo(ConfigStore& store, EyeTrackerAPI* api, const StringW& profile) {
    ScopedLock lock = EnterProfileLock();
    store.SwitchProfile(profile);
    if (!api)
        return;
    const StringW name = CalibrationName(profile);
    if (api->loadCalibrationChecked(name) == EyeTrackerAPI::CalibrationLoad::NotFound)
        api->saveCalibration(name);
}

SaveOutcome SaveCurrent(ConfigStore& store, EyeTrackerAPI& api) {
    ScopedLock lock = EnterProfileLock();
    SaveOutcome outcome;
    // The profile is read under the lock, so no SwitchTo can slip in between the name and the
    // save.
    outcome.name = CalibrationName(store.GetString(CurrentUserProfile));
    outcome.saved = api.saveCalibration(outcome.name);
    // After a failed save, loaded stays false without an attempt.
    if (outcome.saved)
        outcome.loaded = api.loadCalibration(outcome.name);
    return outcome;
}

bool SaveCurrentWithoutReload(ConfigStore& store, EyeTrackerAPI& api) {
    ScopedLock lock = EnterProfileLock();
    return api.saveCalibration(CalibrationName(store.GetString(CurrentUserProfile)));
}

}  // namespace profilecalibration
