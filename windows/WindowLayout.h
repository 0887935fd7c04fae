// Layout shorthands the windows share.
#pragma once

#include "ui/UIWindows.h"

namespace windowlayout {

// The element covers its parent but for a margin of unscaled pixels on every side.
inline void FillParent(UIWindows& element, int margin) {
    element.layout.x = {LayoutPixels, 0.0f, margin};
    element.layout.y = {LayoutPixels, 0.0f, margin};
    element.layout.right = {LayoutPixels, 0.0f, margin};
    element.layout.bottom = {LayoutPixels, 0.0f, margin};
}

}  // namespace windowlayout
