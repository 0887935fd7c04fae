/*
 * Paints antialiased circles straight into the bits of a DIB section that stays selected in a
 * memory DC, so the finished picture can be handed to GDI without a copy. Begin makes or reuses
 * the bitmap and clears it, FillCircle blends into it, and both FillCircle and PixelAt do nothing
 * useful until Begin has succeeded.
 */
#include "ui/SoftwarePicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/BitmapFormat.h"

SoftwarePicture::~SoftwarePicture() {
    Release();
}

void SoftwarePicture::Release() {
    // GDI does not delete a bitmap that is still selected into a DC, so the former object goes
    // back in first, and the bitmap is freed before the DC.
    if (dc_ && previous_)
        SelectObject(dc_.Get(), previous_);
    previous_ = nullptr;
    bitmap_.Reset();
    dc_.Reset();
    pixels_ = nullptr;
    extent_ = {0, 0};
}

bool SoftwarePicture::Begin(const Vector2<int>& extent) {
    if (extent.x < 1 || extent.y < 1)
        return false;
    // A new bitmap is made only when the size changes; otherwise the same DC and pixels serve the
    // next frame and are just cleared.
    if (extent != extent_ || !pixels_) {
        Release();
        const BITMAPINFO format = TopDown32BitFormat(extent.x, extent.y);
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc_.Reset(CreateCompatibleDC(nullptr));
        if (!bitmap_ || !dc_ || !bits) {
            Release();
            return false;
        }
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
        pixels_ = static_cast<uint32_t*>(bits);
        extent_ = extent;
    }
    GdiFlush();  // GDI is done with the bits before they are written here
    // All bytes zero is full transparency in premultiplied form. Rows of 32-bit pixels have no
    // padding, so width times height covers the whole bitmap.
    std::memset(pixels_, 0, static_cast<size_t>(extent_.x) * static_cast<size_t>(extent_.y) * sizeof(uint32_t));
    return true;
}

void SoftwarePicture::FillCircle(const Vector2<int>& centre, double diameter, const Color32i& colour, uint8_t opacity) {
    if (!pixels_ || diameter <= 0)
        return;
    const double radius = diameter / 2;
    // Both factors run from 0 to 255, so alpha is a share from 0 to 1: 128 at opacity 255 gives
    // about 0.5.
    const double alpha = colour.a * opacity / (255.0 * 255.0);
    // The box is rounded outwards to take in the smoothed edge, and cut to the picture so that no
    // write falls outside the pixels.
    const int top = std::max(0, static_cast<int>(std::floor(centre.y - radius)));
    const int bottom = std::min(extent_.y - 1, static_cast<int>(std::ceil(centre.y + radius)));
    const int left = std::max(0, static_cast<int>(std::floor(centre.x - radius)));
    const int right = std::min(extent_.x - 1, static_cast<int>(std::ceil(centre.x + radius)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - centre.y;
        uint32_t* row = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(extent_.x);
        for (int x = left; x <= right; ++x) {
            const double dx = x + 0.5 - centre.x;
            // The covered share of a pixel, by its centre's distance from the edge.
            const double covered = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            const double a = covered * alpha;
            if (a <= 0)
                continue;
            // Over what is there already (source over, premultiplied).
            const uint32_t below = row[x];
            // Multiplying value by a premultiplies the colour, and 255 in the top byte yields the
            // alpha by the same formula. White at a = 0.5 over an empty pixel gives 128 in every
            // channel.
            auto channel = [&](int value, int shift) {
                const double under = (below >> shift) & 0xFF;
                return static_cast<uint32_t>(std::lround(value * a + under * (1 - a))) << shift;
            };
            row[x] = channel(255, 24) | channel(colour.r, 16) | channel(colour.g, 8) | channel(colour.b, 0);
        }
    }
}

// A point outside the picture reads as 0, the same as a transparent pixel. The flush lets GDI
// calls still batched for the DC reach the bits first.
uint32_t SoftwarePicture::PixelAt(int x, int y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= extent_.x || y >= extent_.y)
        return 0;
    GdiFlush();
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(extent_.x) + static_cast<size_t>(x)];
}
