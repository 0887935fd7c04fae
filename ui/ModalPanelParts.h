// The parts the toolkit's modal panels (input box, colour list...) are built of, so that they look
// alike: a white panel with a thin grey border, a coloured title bar across the top and large
// buttons spread along the bottom.
#pragma once

#include <memory>

#include "core/LocalizedText.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsStatic.h"

namespace modalpanel {

// A white panel with a 1-px grey border.
void StylePanel(UIWindows& panel);
// A 60-px title bar across the top, 24 pt, centred; shown.
std::unique_ptr<UIWindowsStatic> MakeTitle();
// The panel that holds the buttons: the full width, from top pixels down to the bottom; shown.
std::unique_ptr<UIWindows> MakeButtonRow(int top);
// A button of the row along the bottom: spread among its siblings with `margin` pixels between
// them, 80 px high, 10 px from the bottom, 20 pt; reports to owner; shown.
std::unique_ptr<UIWindowsButton> MakeRowButton(UIWindows* owner, int commandId, const LocalizedText& text, int margin);

}  // namespace modalpanel
