// Pixel areas of a window as inclusive rectangles: an empty one (right < left or bottom < top)
// is no area. What a layered window that shows little of itself has to show (ui/UIWindowsRoot.h).
#pragma once

#include "core/Rect.h"

inline Rect<int> NoArea() {
    return Inclusive(0, 0, -1, -1);
}

bool IsNoArea(const Rect<int>& r);
// The common part; no area when they do not meet.
Rect<int> Intersection(const Rect<int>& a, const Rect<int>& b);
// The smallest rectangle that holds both; either may be no area.
Rect<int> BoundingUnion(const Rect<int>& a, const Rect<int>& b);
