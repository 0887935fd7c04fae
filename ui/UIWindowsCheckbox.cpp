#include "ui/UIWindowsCheckbox.h"

#include "core/Rounding.h"
#include "ui/ControlGeometry.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr double kGlyphPoints = 20.0;
// In the symbol font these are a box with a check mark and an empty box.
constexpr wchar_t kCheckedGlyph[] = L"\u00FE";
constexpr wchar_t kUncheckedGlyph[] = L"o";
constexpr Color32i kDisabledFrame{128, 128, 128, 255};
constexpr Color32i kPressedFrame{77, 105, 109, 255};
constexpr int kFrameInset = 3;
constexpr double kFrameWidth = 6.0;
constexpr int kCaptionLeft = 10;
constexpr int kCaptionGap = 5;  // between the caption and the glyph, and above and below the caption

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
    glyphBox.left = w - RoundToInt((side + glyphRightMargin) * dpi.x);
    glyphBox.right = w - RoundToInt(glyphRightMargin * dpi.x);
    glyphBox.top = h / 2 - RoundToInt(side * dpi.y) / 2 + 2;
    glyphBox.bottom = h / 2 - RoundToInt(side * dpi.y * 0.5) + RoundToInt(side * dpi.y) + 2;
}

void UIWindowsCheckbox::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    Color32i frame = HighlightedFrameColor();
    if (!IsEnabled())
        frame = kDisabledFrame;
    else if (pressed)
        frame = kPressedFrame;
    if (frame.a != 0)
        context->StrokeRect(Inset(r, kFrameInset), frame, kFrameWidth);

    const Rect<int> glyph =
        Inclusive(r.left + glyphBox.left, r.top + glyphBox.top, r.left + glyphBox.right, r.top + glyphBox.bottom);
    context->DrawText(glyph, glyphFont, StringW(checked ? kCheckedGlyph : kUncheckedGlyph));

    if (!showCaption)
        return;
    const StringW text = ResolvedCaption();
    if (text.length == 0)
        return;
    const Rect<int> captionRect = Inclusive(r.left + kCaptionLeft, r.top + kCaptionGap,
                                            r.left + glyphBox.left - kCaptionGap, r.bottom - kCaptionGap);
    context->DrawText(captionRect, captionFont, text);
}

// ---- Press and release ----

bool UIWindowsCheckbox::IsInside(const Vector2<int>& point) const {
    return 0 <= point.x && point.x < size.x && 0 <= point.y && point.y < size.y;
}

int UIWindowsCheckbox::OnLButtonDown(const Vector2<int>& point) {
    if (IsInside(point) && IsEnabled() && !pressed) {
        if (UIWindowsRoot* root = GetRoot())
            root->SetCapture(this);
        pressed = true;
        Invalidate();
        return 0;
    }
    return UIWindows::OnLButtonDown(point);
}

int UIWindowsCheckbox::OnLButtonUp(const Vector2<int>& point) {
    if (pressed && IsEnabled()) {
        EndPress();
        if (IsInside(point))
            Activate();
        return 0;
    }
    // Disabled while pressed: the mouse must not stay captured by a box that ignores it.
    if (pressed)
        EndPress();
    return UIWindows::OnLButtonUp(point);
}

void UIWindowsCheckbox::EndPress() {
    UIWindowsRoot* root = GetRoot();
    if (root && root->captureElement == this)
        root->ReleaseCapture();
    pressed = false;
    Invalidate();
}

int UIWindowsCheckbox::OnHide() {
    // Hidden while pressed: the mouse goes free and a later release activates nothing.
    if (pressed)
        EndPress();
    return UIWindowsStatic::OnHide();
}

bool UIWindowsCheckbox::GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) {
    out.x = ClampAndSnap(gazeRelative.x, size.x / 4, (size.x / 4) * 3);
    out.y = size.y / 2;
    return true;
}
