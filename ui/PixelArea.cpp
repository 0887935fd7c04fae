/*
 * Tests, intersects and joins inclusive pixel rectangles; an empty result comes back in the one
 * form NoArea gives.
 */
#include "ui/PixelArea.h"

#include <algorithm>

bool IsNoArea(const Rect<int>& r) {
    return r.right < r.left || r.bottom < r.top;
}

Rect<int> Intersection(const Rect<int>& a, const Rect<int>& b) {
    // As both edges count, 0..9 and 10..19 do not meet: left would be 10 and right 9.
    const Rect<int> common = Inclusive(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                                       std::min(a.bottom, b.bottom));
    return IsNoArea(common) ? NoArea() : common;
}

Rect<int> BoundingUnion(const Rect<int>& a, const Rect<int>& b) {
    if (IsNoArea(a))
        return IsNoArea(b) ? NoArea() : b;
    if (IsNoArea(b))
        return a;
    return Inclusive(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom));
}
