/*
 * Paints a caption with an optional picture and frame. Draw goes from back to front: frame,
 * picture, text, so the caption stays readable over the picture. It fetches the text through the
 * virtual GetText, so a derived class can supply another caption without replacing the drawing.
 */
#include "ui/UIWindowsStatic.h"

#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"

namespace {

constexpr double kCaptionPoints = 15.0;
constexpr int kFrameInset = 3;
constexpr double kFrameWidth = 6.0;

}  // namespace

UIWindowsStatic::UIWindowsStatic() {
    captionFont.SetSize(kCaptionPoints);
    captionFont.SetAlignment(kAlignLeft | kAlignTop);
    captionFont.SetColor({0, 0, 0, 255});
    // Controls meant to be gaze-activated switch it on again.
    controlFlags &= ~ControlGazeEnabled;
}

UIWindowsStatic::~UIWindowsStatic() = default;

const LocalizedText& UIWindowsStatic::GetText() {
    return caption;
}

void UIWindowsStatic::SetText(const LocalizedText& text) {
    if (text == caption)
        return;
    caption = text;
    Invalidate();
}

StringW UIWindowsStatic::ResolvedCaption() {
    return GetText().GetText();
}

Color32i UIWindowsStatic::HighlightedFrameColor() const {
    // The weight belongs to the first colour and falls as the highlight rises: level 0 gives 255,
    // all borderColor; level 255 gives 0, all highlightColor.
    return Color32i::Blend(borderColor, highlightColor, static_cast<uint8_t>(255 - highlightLevel));
}

void UIWindowsStatic::DrawCaptionText(RenderContext* context, const Rect<int>& rect, const StringW& text,
                                      int availableWidth) {
    if (text.length != 0)
        fittedCaption_.Draw(context, rect, captionFont, text, availableWidth);
}

void UIWindowsStatic::Draw(RenderContext* context, const Rect<int>& rect) {
    ScopedLock lock(elementLock);
    // A disabled control shows grey whatever its highlight or border colour. Alpha 0 means no
    // frame.
    const Color32i frame = IsEnabled() ? HighlightedFrameColor() : palette::kGrey;
    if (frame.a != 0)
        context->StrokeRect(Inset(rect, kFrameInset), frame, kFrameWidth);
    if (captionImage)
        context->DrawImage(rect, captionImage.get());
    const StringW text = ResolvedCaption();
    if (captionWraps && text.length != 0)
        fittedCaption_.DrawWrapped(context, rect, captionFont, text);
    else
        DrawCaptionText(context, rect, text, WidthOf(rect));
}
