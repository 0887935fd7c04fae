// The program's few fixed colours, named by their part in the look, shared by the toolkit and the
// windows: one teal and a handful of greys. Colours the user chooses come from the settings instead.
#pragma once

#include "core/Color.h"

namespace palette {

// Title bars, button faces, window frames and the highlight of a looked-at control.
constexpr Color32i kAccent{155, 211, 218};
// The accent's dark shade: a pressed control's frame and dividing lines.
constexpr Color32i kAccentDark{77, 105, 109};
// Disabled frames, panel borders, underlines.
constexpr Color32i kGrey{128, 128, 128};
// Header and panel fills.
constexpr Color32i kLightGrey{220, 220, 220};
// Grooves and the fill behind an update notice.
constexpr Color32i kPaleGrey{235, 235, 235};
// A button's blended fill and the dark half of a slider's thumb.
constexpr Color32i kDarkGrey{64, 64, 64};
// Status panels and the tracking monitor's background.
constexpr Color32i kNearBlack{29, 29, 29};

}  // namespace palette
