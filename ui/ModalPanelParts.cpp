/*
 * Builds the pieces of a modal panel with their fonts, colours and layout rules preset; the pixel
 * distances are scaled by the DPI factor when the parent is laid out. Each maker returns a new
 * element that the caller owns.
 */
#include "ui/ModalPanelParts.h"

#include "ui/Palette.h"

using layoutrules::Stacked;

namespace modalpanel {

namespace {

constexpr Color32i kPanelBackground{255, 255, 255, 255};
constexpr double kTitlePoints = 24.0;
constexpr double kButtonPoints = 20.0;

}  // namespace

using layoutrules::Pixels;

void StylePanel(UIWindows& panel) {
    panel.backgroundColor = kPanelBackground;
    panel.borderColor = palette::kGrey;
    panel.SetBorder({1.0, 1.0, 1.0, 1.0});
}

std::unique_ptr<UIWindowsStatic> MakeTitle() {
    auto title = std::make_unique<UIWindowsStatic>();
    title->layout.x = Pixels(0);
    title->layout.right = Pixels(0);
    title->layout.y = Pixels(0);
    title->layout.height = Pixels(60);
    title->captionFont.SetSize(kTitlePoints);
    title->captionFont.SetAlignment(kAlignCentre);
    title->backgroundColor = palette::kAccent;
    title->Show(0);
    return title;
}

std::unique_ptr<UIWindows> MakeButtonRow(int top) {
    auto row = std::make_unique<UIWindows>();
    row->layout.x = Pixels(0);
    row->layout.right = Pixels(0);
    row->layout.y = Pixels(top);
    row->layout.bottom = Pixels(0);
    row->Show(0);
    return row;
}

std::unique_ptr<UIWindowsButton> MakeRowButton(UIWindows* owner, int commandId, const LocalizedText& text, int margin) {
    auto button = std::make_unique<UIWindowsButton>();
    button->owner = owner;
    button->commandId = commandId;
    button->SetText(text);
    button->captionFont.SetSize(kButtonPoints);
    button->layout.x.mode = LayoutSpread;
    // The margin comes off each button's share: at factor 1, 3 buttons in 600 pixels with margin
    // 20 are 180 wide, which leaves 10 at either end of the row.
    button->layout.width = Stacked(margin);
    button->layout.height = Pixels(80);
    // With no rule for y, the bottom margin moves the button and leaves its height alone.
    button->layout.bottom = Pixels(10);
    button->Show(0);
    return button;
}

}  // namespace modalpanel
