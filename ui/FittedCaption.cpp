/*
 * Chooses a size at which a caption fits and passes the text on to the render context. Draw
 * computes a one-line size by proportion; DrawWrapped searches downwards for a wrapped size and
 * remembers the outcome. The caller's font is measured but not resized: smaller sizes go to one
 * kept copy, which the search and both draw methods share.
 */
#include "ui/FittedCaption.h"

#include <algorithm>

#include "ui/RenderContext.h"

namespace {

constexpr double kFitMargin = 2.0;
constexpr double kShrunkShare = 0.95;

// What a copy of the font takes over (Font's copy keeps the same bits).
constexpr uint8_t kLookFlags = kAlignMask | Font::kBold | Font::kSymbol;

bool SameLook(const Font& a, const Font& b) {
    return (a.fontFlags & kLookFlags) == (b.fontFlags & kLookFlags) && a.family == b.family;
}

}  // namespace

double FittedFontSize(double size, double measuredWidth, double availableWidth) {
    // A width of 0 (empty text or failed measuring) keeps the size and avoids dividing by zero. At
    // size 16 in 100 pixels, a text of 97 stays at 16, while one of 200 gets 100 * 16 / 200 * 0.95
    // = 7.6.
    if (measuredWidth <= 0.0 || measuredWidth + kFitMargin < availableWidth)
        return size;
    return availableWidth * size / measuredWidth * kShrunkShare;
}

void FittedCaption::Draw(RenderContext* context, const Rect<int>& rect, Font& font, const StringW& text,
                         int availableWidth) {
    if (availableWidth <= 0)
        return;  // no room at all: no size would fit
    const double measured = font.Measure(text).x;
    const double fitted = FittedFontSize(font.size, measured, availableWidth);
    if (fitted == font.size) {
        context->DrawText(rect, font, text);
        return;
    }
    context->DrawText(rect, ShrunkCopy(font, fitted), text);
}

Font& FittedCaption::ShrunkCopy(Font& font, double size) {
    // Assigning drops the copy's text format, so it happens only when the look differs; colour and
    // size are then set on their own.
    if (!SameLook(shrunk_, font))
        shrunk_ = font;
    shrunk_.SetColor(font.color);
    shrunk_.SetSize(size);
    return shrunk_;
}

void FittedCaption::DrawWrapped(RenderContext* context, const Rect<int>& rect, Font& font, const StringW& text) {
    const double width = rect.right - rect.left + 1;
    const double height = rect.bottom - rect.top + 1;
    if (width <= 0.0 || height <= 0.0)
        return;
    WrapChoice& choice = wrapChoice_;
    if (choice.text != text || choice.fontSize != font.size || choice.width != width || choice.height != height) {
        choice = {text, font.size, width, height, WrappedSize(font, text, width, height)};
    }
    // Exact comparison works because the search hands back the font's own size unchanged when that
    // fits.
    if (choice.size == font.size)
        context->DrawText(rect, font, text);
    else
        context->DrawText(rect, ShrunkCopy(font, choice.size), text);
}

double FittedCaption::WrappedSize(Font& font, const StringW& text, double width, double height) {
    const double oneLine = font.Measure(text).x;
    const double oneLineSize = FittedFontSize(font.size, oneLine, width);
    if (oneLineSize == font.size)
        return font.size;
    // A word must never be broken inside: the widest word, measured once, scales with the size.
    double widestWord = 0.0;
    // Only spaces separate words; the empty pieces between repeated spaces are skipped.
    for (unsigned start = 0; start < text.length;) {
        unsigned end = start;
        while (end < text.length && text.CStr()[end] != L' ')
            ++end;
        if (end > start)
            widestWord = std::max(widestWord, font.Measure(text.Mid(start, end - start)).x);
        start = end + 1;
    }
    constexpr double kStep = 0.9;
    // From size 20 with a one-line size of 10 it tries 20, 18, 16.2, 14.58 and so on to about
    // 10.6, then settles for 10.
    for (double size = font.size; size > oneLineSize; size *= kStep) {
        if ((widestWord * size / font.size) + kFitMargin >= width)
            continue;
        Font& sized = ShrunkCopy(font, size);
        const Vector2<double> wrapped = sized.MeasureWrapped(text, width - kFitMargin);
        // A height of 0 means measuring failed, which must not count as fitting.
        if (wrapped.y > 0.0 && wrapped.y <= height)
            return size;
    }
    return oneLineSize;
}
