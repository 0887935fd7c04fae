// The header of a 32-bit device-independent bitmap whose rows run from the top down, the order in
// which WIC and Direct2D keep pixels and in which the screen is read back.
#pragma once

#include <windows.h>

inline BITMAPINFO TopDown32BitFormat(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}
