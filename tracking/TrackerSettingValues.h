// What the settings say the tracker is to be told: start-up and the gaze overlay both hand these on.
#pragma once

#include <cstdint>

class ConfigStore;

// `TrackingMode` 1 left eye, 2 right eye, anything else both eyes.
int32_t TrackingModeOfSetting(int32_t setting);

// The size in millimetres that the user entered for the `ActiveScreen` monitor (0 primary,
// 1 secondary); false for other monitors and when either value is 0.
bool UserScreenSizeMm(ConfigStore& store, int32_t activeScreen, int32_t& widthMm, int32_t& heightMm);
