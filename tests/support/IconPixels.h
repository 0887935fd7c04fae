// The colour pixels of an icon, as 0xAARRGGBB words row by row from the top.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/BitmapFormat.h"
#include "core/UniqueHandle.h"

struct IconBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    // No range check. With a width of 96, x 3 and y 2 give index 2 * 96 + 3 = 195.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Empty for a null icon and for a monochrome one, which has no colour bitmap.
inline std::optional<IconBitmap> ReadIconBitmap(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return std::nullopt;
    // GetIconInfo makes copies of both bitmaps that the caller must delete; owning them here
    // covers every return below.
    UniqueGdiObject colour(info.hbmColor);
    UniqueGdiObject mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || GetObjectW(colour.Get(), sizeof bitmap, &bitmap) == 0)
        return std::nullopt;
    IconBitmap result{bitmap.bmWidth, bitmap.bmHeight,
                      std::vector<uint32_t>(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight)};
    BITMAPINFO format = TopDown32BitFormat(bitmap.bmWidth, bitmap.bmHeight);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, static_cast<HBITMAP>(colour.Get()), 0, bitmap.bmHeight, result.pixels.data(),
                               &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than asked for would leave part of the pixels at zero.
    if (rows != bitmap.bmHeight)
        return std::nullopt;
    return result;
}
