/*
 * Works out which areas to repaint when a window's content moves or changes, with a few operations
 * on inclusive rectangles. Emptiness is tested before joining, since the min and max of a union
 * would otherwise take an empty rectangle's corners for real ones.
 */
#include "ui/LayeredParts.h"

#include <algorithm>

bool IsNoArea(const Rect<int>& r) {
    return r.right < r.left || r.bottom < r.top;
}

Rect<int> Intersection(const Rect<int>& a, const Rect<int>& b) {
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

LayeredParts PartsToRedraw(const Rect<int>& shown, const Rect<int>& content) {
    LayeredParts result;
    auto add = [&result](const Rect<int>& part) { result.parts[static_cast<size_t>(result.count++)] = part; };
    // Old 0..9 and new 5..14 on both axes overlap and give one part, 0..14; new at 20..29 gives
    // two. Both empty leaves count at 0.
    if (IsNoArea(shown) || IsNoArea(content) || !IsNoArea(Intersection(shown, content))) {
        const Rect<int> both = BoundingUnion(shown, content);
        if (!IsNoArea(both))
            add(both);
    } else {
        add(shown);
        add(content);
    }
    return result;
}
