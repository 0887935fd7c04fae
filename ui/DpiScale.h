// The factor by which layout pixels, font sizes and pictures grow on a screen of more than 96
// dots per inch, shrunk on small high-DPI screens so that the toolkit's windows still fit. One
// factor per process, which a thread (a root's GUI thread) may replace with its own.
#pragma once

#include <functional>
#include <optional>

#include "core/Vector.h"

// dpiX, dpiY: the screen's logical dots per inch. desktopSize reads the desktop's resolution in
// pixels; it is asked only when a factor exceeds 1. Steps of 10 % shrink both factors until the
// desktop measures at least 1024 x 800 scaled pixels or neither factor is above 1.
Vector2<double> ComputeDpiScale(int dpiX, int dpiY, const std::function<Vector2<int>()>& desktopSize);

// The factor the calling thread lays out and draws with: the override when one is set, else the
// thread's own factor when it has one, else ComputeDpiScale for the screen, measured once per
// process; (1, 1) while the screen cannot be read.
Vector2<double> ScreenDpiScale();

// Every later ScreenDpiScale answers factor (the picture gallery shows a screen of another scale);
// nullopt brings the measured factor back.
void OverrideScreenDpiScale(std::optional<Vector2<double>> factor);

// The calling thread's own factor, for a window on a monitor of another DPI: every root lays out
// and draws on a GUI thread of its own, so the factor follows that root alone. nullopt brings the
// process's factor back.
void SetThreadDpiScale(std::optional<Vector2<double>> factor);
