#include "ui/ImageFit.h"

#include <cstdint>
#include <type_traits>

#include "ui/Alignment.h"

namespace {

// One placement along one axis; lo and hi are the inclusive edges of the rectangle.
template <typename T>
void PlaceSpan(T& lo, T& hi, T extent, bool nearBit, bool farBit) {
    if (nearBit && farBit) {
        lo = lo + ((hi - lo) / 2 - extent / 2);
        hi = lo + extent;
    } else if (nearBit) {
        hi = lo + extent;
    } else if (farBit) {
        lo = hi - extent;
    }
}

// T is double for drawing and int for the integer form; its divisions truncate for int.
template <typename T>
void Fit(const Rect<int>& r, T iw, T ih, uint8_t align, T& left, T& top, T& right, T& bottom) {
    using Wide = std::conditional_t<std::is_integral_v<T>, int64_t, double>;
    T width = static_cast<T>(r.right - r.left + 1);
    T height = static_cast<T>(r.bottom - r.top + 1);
    // The size checks keep an empty picture in an inverted rectangle from dividing by zero.
    if (iw > width && iw > 0) {
        ih = static_cast<T>(static_cast<Wide>(ih) * width / iw);
        iw = width;
    }
    if (ih > height && ih > 0) {
        iw = static_cast<T>(static_cast<Wide>(iw) * height / ih);
        ih = height;
    }
    left = static_cast<T>(r.left);
    top = static_cast<T>(r.top);
    right = static_cast<T>(r.right);
    bottom = static_cast<T>(r.bottom);
    if (iw != 0)
        PlaceSpan(left, right, iw, align & kAlignLeft, align & kAlignRight);
    if (ih != 0)
        PlaceSpan(top, bottom, ih, align & kAlignTop, align & kAlignBottom);
}

}  // namespace

Rect<double> FitImage(const Rect<int>& destination, double imageWidth, double imageHeight, uint8_t align) {
    Rect<double> placed;
    Fit(destination, imageWidth, imageHeight, align, placed.left, placed.top, placed.right, placed.bottom);
    return placed;
}

Rect<int> FitImageWhole(const Rect<int>& destination, int imageWidth, int imageHeight, uint8_t align) {
    Rect<int> placed;
    Fit(destination, imageWidth, imageHeight, align, placed.left, placed.top, placed.right, placed.bottom);
    return placed;
}
