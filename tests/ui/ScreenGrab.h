// A rectangle of the screen as the X server shows it (layered windows included), read at once with
// BitBlt: the gaze displays are checked by what the user would see. Pictures drawn into an Image
// are not used for them, because under Wine such a picture can come back empty after other
// windows of the process were shown and closed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "TreeSupport.h"
#include "core/BitmapFormat.h"
#include "core/Color.h"

namespace screentest {

class ScreenGrab {
public:
    ScreenGrab(int left, int top, int width, int height) : width_(width), height_(height) {
        pixels_.assign(static_cast<size_t>(width) * height, 0);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = TopDown32BitFormat(width, height);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && bits) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY)) {
                GdiFlush();
                const auto* words = static_cast<const uint32_t*>(bits);
                pixels_.assign(words, words + static_cast<size_t>(width) * height);
            }
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }

    // Relative to the grabbed rectangle; opaque, as the screen is.
    Color32i At(int x, int y) const {
        const uint32_t word = pixels_.at(static_cast<size_t>(y) * width_ + x);
        return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 255};
    }
    // How many pixels of row y pass.
    int CountInRow(int y, const std::function<bool(const Color32i&)>& passes) const {
        int count = 0;
        for (int x = 0; x < width_; ++x)
            count += passes(At(x, y)) ? 1 : 0;
        return count;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

// Within a few levels of each channel: antialiasing and blending may shift the edges a little.
inline bool Near(const Color32i& a, const Color32i& b, int tolerance = 8) {
    auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// Waits until passes() holds. A frame that Direct2D failed under Wine is not painted again by
// itself, so repaint is asked for now and then.
inline bool WaitForScreen(const std::function<bool()>& passes, const std::function<void()>& repaint,
                          int milliseconds = 3000) {
    int polls = 0;
    return WaitUntil(
        [&] {
            if (++polls % 50 == 0)
                repaint();
            return passes();
        },
        milliseconds);
}

}  // namespace screentest
