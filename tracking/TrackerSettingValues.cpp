/*
 * Turns stored settings into the tracking mode and screen size for the tracker, replacing an
 * unknown mode with both eyes and refusing an incomplete size.
 */
#include "tracking/TrackerSettingValues.h"

#include "core/ConfigStore.h"
#include "tracking/EyeTrackerAPI.h"

int32_t TrackingModeOfSetting(int32_t setting) {
    return setting == EyeTrackerAPI::TrackLeftEye || setting == EyeTrackerAPI::TrackRightEye
               ? setting
               : EyeTrackerAPI::TrackBothEyes;
}

bool UserScreenSizeMm(ConfigStore& store, int32_t activeScreen, int32_t& widthMm, int32_t& heightMm) {
    if (activeScreen != 0 && activeScreen != 1)
        return false;
    const int32_t width = store.GetInt(activeScreen == 0 ? GeometryScreenWidth : GeometryScreenWidth_Secondary);
    const int32_t height = store.GetInt(activeScreen == 0 ? GeometryScreenHeight : GeometryScreenHeight_Secondary);
    if (width == 0 || height == 0)
        return false;
    // Written only once both values are known to be nonzero, so a refusal leaves the caller's
    // variables untouched.
    widthMm = width;
    heightMm = height;
    return true;
}
