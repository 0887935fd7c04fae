// Placement bits shared by pictures and texts: the low four bits of `Image::imageFlags` and of
// `Font::fontFlags`. Left and right together centre horizontally, top and bottom together centre
// vertically; a picture with neither bit of an axis is stretched over that axis.
#pragma once

#include <cstdint>

constexpr uint8_t kAlignLeft = 0x01;
constexpr uint8_t kAlignTop = 0x02;
constexpr uint8_t kAlignRight = 0x04;
constexpr uint8_t kAlignBottom = 0x08;
constexpr uint8_t kAlignMask = 0x0F;
constexpr uint8_t kAlignCentreX = kAlignLeft | kAlignRight;
constexpr uint8_t kAlignCentreY = kAlignTop | kAlignBottom;
constexpr uint8_t kAlignCentre = kAlignCentreX | kAlignCentreY;
