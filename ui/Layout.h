// The layout engine behind `UIWindows::Layout`: places the visible children of an element by their
// `LayoutSpec`s in two passes without allocating (every fade tick of a stacked child runs it).
//
// All running values are in client coordinates (the parent's border excluded). Per child, in order:
// height, width, aspect, x, y, x stacking and right margin, y stacking and bottom margin, right and
// bottom percent; then the child's SetRect without laying the parent out again. Pixel values are
// multiplied by the DPI factor of their axis; every double becomes an int with RoundToInt, and
// percent products are computed in single precision.
#pragma once

#include "core/Vector.h"

class UIWindows;

void LayoutChildren(UIWindows& parent, const Vector2<double>& dpiScale);
