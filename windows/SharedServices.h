// The settings store and the tracker's interface, as the windows' code reaches them.
#pragma once

#include "core/ConfigStore.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"

namespace windowservices {

inline ConfigStore& Store() {
    return *ConfigStore::Instance();
}

// Null once the store is gone: a notice late in the shutdown must not bring it back to life.
inline ConfigStore* ExistingStore() {
    return ConfigStore::Existing();
}

// Null while no tracker exists.
inline EyeTrackerAPI* TrackerApi() {
    EyeTracker* tracker = EyeTracker::Existing();
    return tracker ? tracker->Api() : nullptr;
}

}  // namespace windowservices
