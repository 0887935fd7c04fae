// Finding The Grid 2's main window among the top-level windows and reading its grid area. A search
// carries its own context, so the worker's search and the gaze step's never disturb each other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "core/Rect.h"
#include "core/Vector.h"

struct GridWindowSearch {
    std::optional<Vector2<int>> point;  // screen point whose topmost window is wanted, if any
    HWND underPoint = nullptr;          // the topmost window under point (seen before the grid's)
    HWND found = nullptr;               // The Grid 2's main window
};

// Goes through the visible top-level windows of other processes, topmost first, until The Grid 2's
// (title containing "The Grid 2", class "ThunderRT6FormDC") is found.
void FindGridWindow(GridWindowSearch& search);

// The window's client area in screen coordinates (inclusive), moved down by the title bar that
// The Grid 2 draws inside it when showTitleBar is set; none while the window is minimised.
std::optional<Rect<int>> GridAreaOf(HWND window, bool showTitleBar);

// Where The Grid 2's own title bar ends in a picture of its client area (BGRA rows, top-down):
// down column width / 5, from row 2, past the first dark pixel (red, green and blue 10 or less),
// 10 rows on, to the next dark one, looking no further than height / 5.
int32_t TitleBarOffsetOf(const uint32_t* pixels, int32_t width, int32_t height);
