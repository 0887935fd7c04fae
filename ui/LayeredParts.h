// Which parts of a layered window drawn in parts are drawn again after a change: where its content
// was shown (to clear what is gone) and where it is now, as one part when the two overlap, so that
// a small picture moving over a large window costs its own size twice at most. Rectangles are
// inclusive, in the window's coordinates; an empty one (right < left or bottom < top) is no area.
#pragma once

#include <array>

#include "core/Rect.h"

inline Rect<int> NoArea() {
    return Inclusive(0, 0, -1, -1);
}

bool IsNoArea(const Rect<int>& r);
// The common part; no area when they do not meet.
Rect<int> Intersection(const Rect<int>& a, const Rect<int>& b);
// The smallest rectangle that holds both; either may be no area.
Rect<int> BoundingUnion(const Rect<int>& a, const Rect<int>& b);

struct LayeredParts {
    std::array<Rect<int>, 2> parts{};
    int count = 0;
};

// shown: what the window shows now; content: what it is to show, both already inside the window.
LayeredParts PartsToRedraw(const Rect<int>& shown, const Rect<int>& content);
