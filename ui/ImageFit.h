// Where a picture goes inside an inclusive destination rectangle: shrunk to fit, keeping its
// aspect, never enlarged beyond its own (DPI-scaled) size, then placed by the alignment bits of
// ui/Alignment.h. An axis with neither of its bits stretches the picture over the whole rectangle.
#pragma once

#include <cstdint>

#include "core/Rect.h"

// The drawing form: exact sizes, half-pixel centring.
Rect<double> FitImage(const Rect<int>& destination, double imageWidth, double imageHeight, uint8_t align);
// The integer form that controls use to place a caption beside their picture: every division
// truncates, as the drawing form's placement does in whole pixels.
Rect<int> FitImageWhole(const Rect<int>& destination, int imageWidth, int imageHeight, uint8_t align);
