// The factor by which layout pixels, font sizes and pictures grow on a screen of more than 96
// dots per inch, shrunk on small high-DPI screens so that the toolkit's windows still fit.
#pragma once

#include <functional>
#include <optional>

#include "core/Vector.h"

// dpiX, dpiY: the screen's logical dots per inch. desktopSize reads the desktop's resolution in
// pixels; it is asked only when a factor exceeds 1. Steps of 10 % shrink both factors until the
// desktop measures at least 1024 x 800 scaled pixels or neither factor is above 1.
Vector2<double> ComputeDpiScale(int dpiX, int dpiY, const std::function<Vector2<int>()>& desktopSize);

// ComputeDpiScale for the screen, measured once per process; (1, 1) while the screen cannot be read.
Vector2<double> ScreenDpiScale();

// Every later ScreenDpiScale answers factor (the picture gallery shows a screen of another scale);
// nullopt brings the measured factor back.
void OverrideScreenDpiScale(std::optional<Vector2<double>> factor);
