// The building blocks of the settings window's pages: the bound controls in the window's one look
// (option boxes, check boxes, sliders, shortcut boxes, the colour and image boxes), separator
// lines, the profile header and the program-update box. Each adds an element to its parent and
// returns it; shown unless said otherwise.
#pragma once

#include <memory>

#include "core/LocalizedText.h"
#include "ui/UIWindows.h"
#include "windows/ConfigWindowBindings.h"

class UIWindowsButton;
class UIWindowsControl;
class UIWindowsOptionBox;
class UIWindowsStatic;

namespace configpages {

struct UpdateBoxParts {
    UIWindows* box = nullptr;
    UIWindowsStatic* version = nullptr;
    UIWindowsStatic* description = nullptr;
};

// Fills the whole parent.
void Fill(UIWindows& element);
// A thin line across the parent, stacked below the previous row.
void AddSeparator(UIWindows& parent);
// A sub-panel stacked 10 px below the previous row: height pixels high, or down to bottom pixels
// above the parent's bottom when height is 0. Shown.
UIWindows* AddGroup(UIWindows& parent, int height, int bottom);

std::unique_ptr<UIWindowsButton> NewButton(int commandId, const LocalizedText& text, UIWindows& owner);
// The control of a bound row, with the line after it when the row has one; hidden when the row says
// so. The colour and image boxes start hidden: the refresh shows one of them.
UIWindowsControl* AddBoundControl(UIWindows& parent, UIWindows& owner, const configbinding::Binding& row);
// The grey header with the profile picture and the profile selector; returns the selector.
UIWindowsOptionBox* AddProfileHeader(UIWindows& column, UIWindows& owner);
// Hidden until an update is ready.
UpdateBoxParts AddUpdateBox(UIWindows& page, UIWindows& owner);

}  // namespace configpages
