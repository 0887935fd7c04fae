// A wide, gaze-friendly on/off control: a framed box with the caption on the left and a square
// glyph of a symbol font near the right edge that shows the state. Activating it (mouse, keyboard
// or gaze) does not change the state: it announces the activation and tells its owner, who flips
// the state with SetChecked (and stores the setting behind it).
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>

#include "ui/Font.h"
#include "ui/UIWindowsStatic.h"

class UIWindowsCheckbox : public UIWindowsStatic {
public:
    UIWindowsCheckbox();
    ~UIWindowsCheckbox() override;

    void Draw(RenderContext* context, const Rect<int>& rect) override;
    // Pressed by a press inside; activates when the release comes inside too.
    int OnLButtonDown(const Vector2<int>& point) override;
    int OnLButtonUp(const Vector2<int>& point) override;
    int OnHide() override;
    // Places the glyph box as well.
    void Layout() override;
    // The dwell aims at the quarter point, the middle or the three-quarter point of the middle
    // line, whichever is nearest the gaze.
    bool GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) override;

    // Invalidates only when the state changes.
    void SetChecked(bool value);
    bool IsChecked() const { return checked; }

    bool checked = false;
    bool pressed = false;
    bool showCaption = true;  // false: only the glyph
    Font glyphFont;
    Rect<int> glyphBox{0, 0, -1, -1};  // relative to the element, inclusive; set by Layout
    uint8_t glyphSize = 30;            // pixels before DPI scaling
    uint8_t glyphRightMargin = 15;

private:
    bool IsInside(const Vector2<int>& point) const;
    // Gives the mouse back and stands the box up again.
    void EndPress();
};
