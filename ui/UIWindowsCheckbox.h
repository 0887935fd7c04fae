// A wide, gaze-friendly on/off control: a framed box with the caption on the left and a square
// glyph of a symbol font near the right edge that shows the state. Activating it (mouse, keyboard
// or gaze) does not change the state: it announces the activation and tells its owner, who flips
// the state with SetChecked (and stores the setting behind it).
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>

#include "ui/Font.h"
#include "ui/UIWindowsPressableBox.h"

class UIWindowsCheckbox : public UIWindowsPressableBox {
public:
    UIWindowsCheckbox();
    ~UIWindowsCheckbox() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // Places the glyph box as well.
    void Layout() override;
    // In the state it has when the activation is announced: the owner flips it afterwards.
    ControlUsage DescribeUsage() override {
        return {.kind = ControlUsage::Kind::Checkbox, .name = ControlUsage::Text::Of(GetText()), .checked = checked};
    }

    // Invalidates only when the state changes.
    void SetChecked(bool value);
    bool IsChecked() const { return checked; }

    bool checked = false;
    bool showCaption = true;  // false: only the glyph
    Font glyphFont;
    Rect<int> glyphBox{0, 0, -1, -1};  // relative to the element, inclusive; set by Layout
    uint8_t glyphSize = 30;            // pixels before DPI scaling
    uint8_t glyphRightMargin = 15;
};
