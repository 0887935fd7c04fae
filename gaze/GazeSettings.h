// The gaze settings as one typed value: read from the store once per change notice by the gaze
// overlay and handed to the pointer step, instead of reading the store under its lock at every
// tick.
//
// Plain value: built on one thread, copied to whoever needs it.
#pragma once

#include <cstdint>

#include "core/SettingValues.h"
#include "tracking/DwellJudge.h"

class ConfigStore;

struct GazeSettings {
    EMouseMode mouseMode = EMouseMode::Paused;
    EActivationMethod activationMethod = EActivationMethod::Dwell;
    EScreenEdge offScreenEdge = EScreenEdge::Off;
    DwellTiming dwell;
    int32_t deadAreaPx = 0;   // a gaze closer than this to the pointer leaves it where it is
    int32_t idleDelayMs = 0;  // the user's own mouse keeps the gaze away this long
    int32_t blinkStartDelayMs = 0;
    int32_t moveSmoothing = 0;  // percent
    int32_t activeScreen = 0;
    bool startedByUser = false;

    // Every field from the store, one read each.
    static GazeSettings Read(ConfigStore& store);
};
