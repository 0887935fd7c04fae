// Writes a picture read from the screen as a PNG file, through WIC.
#pragma once

#include <string>

#include "ui/ScreenGrab.h"

namespace gallery {

// Opaque 24-bit colour; false when WIC cannot write the file.
bool SavePng(const screentest::ScreenGrab& grab, const std::wstring& path);

}  // namespace gallery
