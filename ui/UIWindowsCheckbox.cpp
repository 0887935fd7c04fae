/*
 * Draws a check box and keeps its state and the place of its glyph. Layout computes the glyph box
 * relative to the element; Draw shifts it to the drawing rectangle and ends the caption just
 * before its left edge, so Draw depends on a Layout made for the current size. SetChecked stores a
 * changed state and requests the repaint in which Draw picks the other glyph.
 */
#include "ui/UIWindowsCheckbox.h"

#include "core/Rounding.h"
#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr double kGlyphPoints = 20.0;
// In the symbol font these are a box with a check mark and an empty box.
constexpr wchar_t kCheckedGlyph[] = L"\u00FE";
constexpr wchar_t kUncheckedGlyph[] = L"o";
constexpr int kCheckboxFrameInset = 3;
constexpr double kCheckboxFrameWidth = 6.0;
constexpr int kCheckboxCaptionLeft = 10;
constexpr int kCheckboxCaptionGap = 5;  // between the caption and the glyph, and above and below the caption

}  // namespace

UIWindowsCheckbox::UIWindowsCheckbox() : glyphFont(kGlyphPoints) {
    glyphFont.SetAlignment(kAlignLeft | kAlignCentreY);
    captionFont.SetColor({0, 0, 0, 255});
    captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
    // The framed controls light up from transparent white.
    borderColor = {255, 255, 255, 0};
    controlFlags |= ControlGazeEnabled;
}

UIWindowsCheckbox::~UIWindowsCheckbox() = default;

void UIWindowsCheckbox::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    Invalidate();
}

void UIWindowsCheckbox::Layout() {
    UIWindowsStatic::Layout();
    const Vector2<double> dpi = RenderContext::GetDpiScale();
    const int w = size.x;
    const int h = size.y;
    const double side = glyphSize;
    // With the default sizes and a DPI scale of 1, a control 300 wide and 60 high gets left 255,
    // right 285, top 17 and bottom 47, so the glyph's centre lies 2 pixels below the middle.
    glyphBox.left = w - RoundToInt((side + glyphRightMargin) * dpi.x);
    glyphBox.right = w - RoundToInt(glyphRightMargin * dpi.x);
    glyphBox.top = h / 2 - RoundToInt(side * dpi.y) / 2 + 2;
    glyphBox.bottom = h / 2 - RoundToInt(side * dpi.y * 0.5) + RoundToInt(side * dpi.y) + 2;
}

void UIWindowsCheckbox::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    Color32i frame = HighlightedFrameColor();
    // Disabled wins over pressed, and pressed over the highlight; a fully transparent colour draws
    // no frame.
    if (!IsEnabled())
        frame = palette::kGrey;
    else if (pressed)
        frame = palette::kAccentDark;
    if (frame.a != 0)
        context->StrokeRect(Inset(r, kCheckboxFrameInset), frame, kCheckboxFrameWidth);

    const Rect<int> glyph =
        Inclusive(r.left + glyphBox.left, r.top + glyphBox.top, r.left + glyphBox.right, r.top + glyphBox.bottom);
    context->DrawText(glyph, glyphFont, StringW(checked ? kCheckedGlyph : kUncheckedGlyph));

    // The glyph is already drawn here, so leaving early drops only the caption.
    if (!showCaption)
        return;
    const StringW text = ResolvedCaption();
    if (text.length == 0)
        return;
    const Rect<int> captionRect =
        Inclusive(r.left + kCheckboxCaptionLeft, r.top + kCheckboxCaptionGap,
                  r.left + glyphBox.left - kCheckboxCaptionGap, r.bottom - kCheckboxCaptionGap);
    context->DrawText(captionRect, captionFont, text);
}
