// The colour pixels of a 16 x 16 icon, as 0xAARRGGBB words row by row from the top.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

#include "core/UniqueHandle.h"

inline std::optional<std::array<uint32_t, 16 * 16>> SmallIconPixels(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return std::nullopt;
    UniqueGdiObject colour(info.hbmColor);
    UniqueGdiObject mask(info.hbmMask);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = 16;
    format.bmiHeader.biHeight = -16;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::array<uint32_t, 16 * 16> pixels{};
    HDC screen = GetDC(nullptr);
    const int rows =
        GetDIBits(screen, static_cast<HBITMAP>(colour.Get()), 0, 16, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != 16)
        return std::nullopt;
    return pixels;
}
