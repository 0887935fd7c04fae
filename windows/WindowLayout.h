// Layout shorthands the windows share.
#pragma once

#include "ui/UIWindows.h"

namespace windowlayout {

// The element covers its parent but for a margin of unscaled pixels on every side.
inline void FillParent(UIWindows& element, int margin) {
    element.layout.x = layoutrules::Pixels(margin);
    element.layout.y = layoutrules::Pixels(margin);
    element.layout.right = layoutrules::Pixels(margin);
    element.layout.bottom = layoutrules::Pixels(margin);
}

}  // namespace windowlayout
