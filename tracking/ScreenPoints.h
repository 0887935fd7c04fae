// The two coordinate systems of the gaze road. The tracker reports gaze in pixels of the tracked
// screen (its top-left pixel is (0, 0)); windows, the pointer and hit tests use virtual-screen
// pixels. Each kind of point is a type of its own, so one cannot stand for the other, and
// `TrackedScreen` is the one place that converts between them.
//
// Plain values: any thread.
#pragma once

#include <algorithm>

#include "core/Rect.h"
#include "core/Vector.h"

// A point on the tracked screen, as the tracker reports it (a gaze, a fixation's centre).
struct TrackedPoint {
    Vector2<double> xy;
};

// A whole pixel on the tracked screen (where the dwell icon is drawn).
struct TrackedPixel {
    Vector2<int> xy;
    bool operator==(const TrackedPixel&) const = default;
};

// A whole pixel of the virtual screen (where the pointer goes, what a hit test asks about).
struct VirtualPixel {
    Vector2<int> xy;
    bool operator==(const VirtualPixel&) const = default;
};

// The tracked screen's rectangle in virtual-screen pixels (right and bottom inclusive).
class TrackedScreen {
public:
    TrackedScreen() = default;
    explicit TrackedScreen(const Rect<int>& bounds) : bounds_(bounds) {}

    const Rect<int>& Bounds() const { return bounds_; }

    TrackedPixel Round(const TrackedPoint& p) const { return {p.xy.Round()}; }
    VirtualPixel ToVirtual(const TrackedPixel& p) const { return {{p.xy.x + bounds_.left, p.xy.y + bounds_.top}}; }
    VirtualPixel ToVirtual(const TrackedPoint& p) const { return ToVirtual(Round(p)); }
    TrackedPixel ToTracked(const VirtualPixel& p) const { return {{p.xy.x - bounds_.left, p.xy.y - bounds_.top}}; }
    // On the screen, its last column and row included.
    VirtualPixel ToVirtualOnScreen(const TrackedPixel& p) const {
        const VirtualPixel v = ToVirtual(p);
        return {{std::clamp(v.xy.x, bounds_.left, bounds_.right), std::clamp(v.xy.y, bounds_.top, bounds_.bottom)}};
    }
    // On the screen but never on its last column or row, where the pointer would leave the screen
    // for its neighbour on some systems.
    VirtualPixel ToVirtualInside(const TrackedPoint& p) const {
        const VirtualPixel v = ToVirtual(p);
        return {{std::max(bounds_.left, std::min(v.xy.x, bounds_.right - 1)),
                 std::max(bounds_.top, std::min(v.xy.y, bounds_.bottom - 1))}};
    }

private:
    Rect<int> bounds_{0.0, 0.0, -1.0, -1.0};
};
