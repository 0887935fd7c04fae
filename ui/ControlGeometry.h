// Small arithmetic on inclusive rectangles for the controls' drawing.
#pragma once

#include "core/Rect.h"

// Each edge moved inwards by n pixels.
inline Rect<int> Inset(const Rect<int>& r, int n) {
    Rect<int> inner = r;
    inner.left += n;
    inner.top += n;
    inner.bottom -= n;
    inner.right -= n;
    return inner;
}

inline int WidthOf(const Rect<int>& r) {
    return r.right - r.left + 1;
}

inline int HeightOf(const Rect<int>& r) {
    return r.bottom - r.top + 1;
}
