// Rectangles with inclusive bounds: right and bottom belong to the rectangle. The fields are
// stored left, top, bottom, right, while the constructors take left, top, right, bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Rounding.h"
#include "core/Vector.h"

template <typename T>
struct Rect;

template <>
struct Rect<double> {
    double left = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    double right = 0.0;

    constexpr Rect() = default;
    constexpr Rect(double left, double top, double right, double bottom)
        : left(left), top(top), bottom(bottom), right(right) {}
};

template <>
struct Rect<int> {
    int32_t left = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    constexpr Rect() = default;
    Rect(double left, double top, double right, double bottom)
        : left(RoundToInt(left)), top(RoundToInt(top)), bottom(RoundToInt(bottom)), right(RoundToInt(right)) {}
    Rect(const Rect<double>& r) : Rect(r.left, r.top, r.right, r.bottom) {}

    bool operator==(const Rect& other) const = default;

    bool Contains(const Vector2<int>& p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }

    // Shifts the rectangle, keeping its size, until it lies inside bounds. One larger than the bounds
    // keeps its top-left corner on theirs and is cut at their right and bottom edges.
    void MoveInside(const Rect& bounds) {
        if (left < bounds.left) {
            right += bounds.left - left;
            left = bounds.left;
        }
        if (top < bounds.top) {
            bottom += bounds.top - top;
            top = bounds.top;
        }
        if (right > bounds.right) {
            left -= right - bounds.right;
            right = bounds.right;
        }
        if (bottom > bounds.bottom) {
            top -= bottom - bounds.bottom;
            bottom = bounds.bottom;
        }
        if (left < bounds.left)
            left = bounds.left;
        if (top < bounds.top)
            top = bounds.top;
    }

    // Each margin moves its own edge outwards.
    Rect Grow(const Rect& margins) const {
        Rect grown = *this;
        grown.left -= margins.left;
        grown.top -= margins.top;
        grown.bottom += margins.bottom;
        grown.right += margins.right;
        return grown;
    }
};

// A pixel rectangle from its edges in the usual order, taken as they are (no rounding).
inline Rect<int> Inclusive(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Rect<int> r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

static_assert(sizeof(Rect<int>) == 16);
static_assert(offsetof(Rect<int>, left) == 0 && offsetof(Rect<int>, top) == 4 && offsetof(Rect<int>, bottom) == 8 &&
              offsetof(Rect<int>, right) == 12);
static_assert(sizeof(Rect<double>) == 32);
static_assert(offsetof(Rect<double>, top) == 8 && offsetof(Rect<double>, bottom) == 16 &&
              offsetof(Rect<double>, right) == 24);
