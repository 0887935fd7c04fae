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

// Whether a screen point lies on The Grid 2's window as it is now: its client area, with no other
// program's window over it there.
bool IsGridWindowAt(Vector2<int> screenPoint);

// The window's client area in screen coordinates (inclusive), moved down by the title bar that
// The Grid 2 draws inside it when showTitleBar is set; none while the window is minimised. The
// title bar is found in a copy of the one column it is looked for in, as The Grid 2 drew it:
// layered windows over it (our dwell icon, the painted cells) are not part of the copy.
std::optional<Rect<int>> GridAreaOf(HWND window, bool showTitleBar);

// Where The Grid 2's own title bar ends, in a client area height rows high, from the column of it
// at x = width / 5 (BGRA pixels of rows 0 to height / 5 - 1, the only ones looked at): from row 2
// past the first dark pixel (red, green and blue 10 or less), 10 rows on, to the next dark one,
// looking no further than height / 5.
int32_t TitleBarOffsetOf(const uint32_t* column, int32_t height);
