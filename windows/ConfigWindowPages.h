// The building blocks of the settings window's pages: rows of option boxes, check boxes, sliders
// and shortcut boxes in the window's one look, separator lines, the profile header and the
// program-update box. Each adds a shown element to its parent and returns it.
#pragma once

#include <memory>
#include <vector>

#include "core/LocalizedText.h"
#include "ui/UIWindows.h"

class UIWindowsButton;
class UIWindowsCheckbox;
class UIWindowsCustomOptionBox;
class UIWindowsOptionBox;
class UIWindowsSlider;
class UIWindowsStatic;

namespace configpages {

// An option: its value, its text (a resource text) and its picture (0: none).
struct Opt {
    int value;
    unsigned text;
    unsigned picture;
};

struct UpdateBoxParts {
    UIWindows* box = nullptr;
    UIWindowsStatic* version = nullptr;
    UIWindowsStatic* description = nullptr;
};

// A row of the page: option boxes, check boxes, colour and image boxes.
void ApplyRowLayout(UIWindows& row);
// Fills the whole parent.
void Fill(UIWindows& element);
// A thin line across the parent, stacked below the previous row.
void AddSeparator(UIWindows& parent);
// A sub-panel stacked 10 px below the previous row: height pixels high, or down to bottom pixels
// above the parent's bottom when height is 0. Shown.
UIWindows* AddGroup(UIWindows& parent, int height, int bottom);

std::unique_ptr<UIWindowsButton> NewButton(int commandId, const LocalizedText& text, UIWindows& owner);
UIWindowsOptionBox* AddOptionBox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption,
                                 unsigned popupTitle, const std::vector<Opt>& options, bool separator = true);
UIWindowsCheckbox* AddCheckbox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption, bool separator);
UIWindowsSlider* AddSlider(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption, int min, int max,
                           bool separator);
// In a group (the switch key): 90 px high, 10 px below the row above, to the right edge; on the
// shortcuts page a row like the others.
UIWindowsCustomOptionBox* AddShortcutBox(UIWindows& parent, UIWindows& owner, int commandId, unsigned caption,
                                         bool inGroup);
// The grey header with the profile picture and the profile selector; returns the selector.
UIWindowsOptionBox* AddProfileHeader(UIWindows& column, UIWindows& owner);
// Hidden until an update is ready.
UpdateBoxParts AddUpdateBox(UIWindows& page, UIWindows& owner);

}  // namespace configpages
