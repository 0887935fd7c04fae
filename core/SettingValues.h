// The values of the settings that are stored as small numbers but mean a choice: the mouse mode,
// the activation method and the screen edge of off-screen activation. The stored numbers (and the
// remote-control protocol's mode numbers) are these enumerators' values and never change. A stored
// value outside an enumeration keeps its number: code compares with the enumerators and treats
// what matches none as "none of these", as it did with the numbers.
//
// Threads: the getters and setters go through the store and take its lock like any store call.
#pragma once

#include <cstdint>

#include "core/ConfigStore.h"
#include "core/Settings.h"

// `MouseMode`.
enum class EMouseMode : int32_t {
    Paused = 0,
    MoveOnly = 1,
    LeftClick = 2,  // move and left click
    LeftDrag = 3,   // left button down, a second activation lets it go
    DoubleClick = 4,
};
constexpr EMouseMode kLastMouseMode = EMouseMode::DoubleClick;

// `ActivationMethod`.
enum class EActivationMethod : int32_t { Dwell = 0, Blink = 1, Switch = 2 };

// `OffScreenActivation`: the edge past which a look shows or hides the mode bar.
enum class EScreenEdge : int32_t { Off = 0, Bottom = 1, Top = 2, Left = 3, Right = 4 };

constexpr int32_t SettingValue(EMouseMode mode) {
    return static_cast<int32_t>(mode);
}
constexpr int32_t SettingValue(EActivationMethod method) {
    return static_cast<int32_t>(method);
}
constexpr int32_t SettingValue(EScreenEdge edge) {
    return static_cast<int32_t>(edge);
}

// Modes from move and left click on click by gaze; paused and move only never do.
constexpr bool ClicksByGaze(EMouseMode mode) {
    return SettingValue(mode) >= SettingValue(EMouseMode::LeftClick);
}

inline EMouseMode GetMouseMode(ConfigStore& store) {
    return static_cast<EMouseMode>(store.GetInt(MouseMode));
}
inline void SetMouseMode(ConfigStore& store, EMouseMode mode) {
    store.SetInt(MouseMode, SettingValue(mode));
}
inline EActivationMethod GetActivationMethod(ConfigStore& store) {
    return static_cast<EActivationMethod>(store.GetInt(ActivationMethod));
}
inline EScreenEdge GetOffScreenEdge(ConfigStore& store) {
    return static_cast<EScreenEdge>(store.GetInt(OffScreenActivation));
}
