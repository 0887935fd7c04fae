// How the colour settings (`CalibrationPointColor`, `CalibrationPointBackgroundColor`) hold a
// colour: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7 of the Int value. That is not
// the byte order of a `Color32i` word. Stored colours are opaque: the top byte is ignored on
// reading (the defaults carry 0xFF there, values the settings window wrote carry 0) and written as
// 0. Every reader and writer of these settings converts here, so a colour chosen in the settings
// window is the colour the calibration shows.
#pragma once

#include <cstdint>

#include "core/Color.h"

constexpr Color32i ColorFromSetting(int32_t stored) {
    const auto bits = static_cast<uint32_t>(stored);
    return {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits), 255};
}

constexpr int32_t SettingFromColor(const Color32i& color) {
    return static_cast<int32_t>(static_cast<uint32_t>(color.r) << 16 | static_cast<uint32_t>(color.g) << 8 |
                                static_cast<uint32_t>(color.b));
}
