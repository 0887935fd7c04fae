/*
 * Builds a settings snapshot by asking the store for one field after another; the result holds no
 * link to the store.
 */
#include "gaze/GazeSettings.h"

#include "core/ConfigStore.h"

GazeSettings GazeSettings::Read(ConfigStore& store) {
    GazeSettings s;
    // These three go through typed getters that yield enums; the rest are read as plain integers
    // and a flag.
    s.mouseMode = GetMouseMode(store);
    s.activationMethod = GetActivationMethod(store);
    s.offScreenEdge = GetOffScreenEdge(store);
    s.dwell.startDelayMs = static_cast<uint32_t>(store.GetInt(MouseDwellStartDelay));
    s.dwell.durationMs = static_cast<uint32_t>(store.GetInt(MouseDwellDuration));
    s.deadAreaPx = store.GetInt(MouseMoveDeadArea);
    s.idleDelayMs = store.GetInt(MouseIdleDelay);
    s.blinkStartDelayMs = store.GetInt(MouseBlinkStartDelay);
    s.moveSmoothing = store.GetInt(MouseMoveSmoothing);
    s.activeScreen = store.GetInt(ActiveScreen);
    s.startedByUser = store.GetBool(StartedByUser);
    return s;
}
