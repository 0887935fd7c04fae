/*
 * Builds and caches the DirectWrite objects behind a font's look and measures text with them.
 * GetTextFormat makes the format, and MeasureLaid builds a layout on top of it; both first check
 * that the cached format suits the calling thread's DPI factor. The layout depends on the format,
 * so the two are dropped together. A failed creation is not cached, so the next call tries again.
 */
#include "ui/Font.h"

#include "ui/GraphicsFactories.h"
#include "ui/RenderContext.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPixelsPerInch = 96.0;
// Single-line measuring: no wrapping, so the width only has to be positive.
constexpr double kSingleLineWidth = 1.0;
// The box height does not limit the result, since the metrics report the height of the text
// itself.
constexpr float kLayoutHeight = 1.0f;

DWRITE_TEXT_ALIGNMENT TextAlignmentOf(uint8_t flags) {
    // Centre contains the right bit, so it has to be tested before right alone.
    if ((flags & kAlignCentreX) == kAlignCentreX)
        return DWRITE_TEXT_ALIGNMENT_CENTER;
    if (flags & kAlignRight)
        return DWRITE_TEXT_ALIGNMENT_TRAILING;
    return DWRITE_TEXT_ALIGNMENT_LEADING;
}

DWRITE_PARAGRAPH_ALIGNMENT ParagraphAlignmentOf(uint8_t flags) {
    if ((flags & kAlignCentreY) == kAlignCentreY)
        return DWRITE_PARAGRAPH_ALIGNMENT_CENTER;
    if (flags & kAlignBottom)
        return DWRITE_PARAGRAPH_ALIGNMENT_FAR;
    return DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
}

// Shared by all fonts, so only the first format failure in the process is logged.
GraphicsFailureLog formatFailure;

}  // namespace

Font::Font() = default;

Font::Font(double size, const StringW& family) : size(size), family(family) {}

Font::Font(double size) : Font(size, L"Wingdings") {
    fontFlags |= kSymbol;
}

Font::Font(const Font& other)
    : size(other.size),
      fontFlags(static_cast<uint8_t>(other.fontFlags & (kAlignMask | kBold | kSymbol))),
      family(other.family),
      color(other.color) {}

Font& Font::operator=(const Font& other) {
    // Self-assignment would otherwise throw away caches that are still valid.
    if (this != &other) {
        size = other.size;
        fontFlags = static_cast<uint8_t>(other.fontFlags & (kAlignMask | kBold | kSymbol));
        family = other.family;
        color = other.color;
        DropCaches();
    }
    return *this;
}

void Font::SetAlignment(uint8_t align) {
    if ((fontFlags & kAlignMask) == align)
        return;
    fontFlags = static_cast<uint8_t>((fontFlags & ~kAlignMask) | (align & kAlignMask));
    DropCaches();
}

void Font::SetSize(double points) {
    if (points == size || points <= 0.0)
        return;
    size = points;
    DropCaches();
}

// Colour is part of neither the format nor the layout, so the caches stay.
void Font::SetColor(const Color32i& c) {
    if (c != color)
        color = c;
}

// 12 points at a factor of 1.5 give 12 * 1.5 / 72 * 96 = 24.
float Font::EmSize(double points, double verticalDpiFactor) {
    return static_cast<float>(points * verticalDpiFactor / kPointsPerInch * kPixelsPerInch);
}

IDWriteTextFormat* Font::GetTextFormat() {
    DropCachesOfAnotherScale();
    if (textFormat)
        return textFormat.Get();
    IDWriteFactory* factory = SharedDWriteFactory();
    if (factory == nullptr)
        return nullptr;
    HRESULT result = factory->CreateTextFormat(
        family.CStr(), nullptr, (fontFlags & kBold) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, EmSize(size, RenderContext::GetDpiScale().y), L"en-us",
        &textFormat);
    if (FAILED(result)) {
        textFormat.Reset();
        formatFailure.Report(L"CreateTextFormat", result);
        return nullptr;
    }
    // Alignment is stored in the format, which is why SetAlignment has to drop it.
    textFormat->SetTextAlignment(TextAlignmentOf(fontFlags));
    textFormat->SetParagraphAlignment(ParagraphAlignmentOf(fontFlags));
    return textFormat.Get();
}

Vector2<double> Font::Measure(const StringW& text) {
    return MeasureLaid(text, kSingleLineWidth, false);
}

Vector2<double> Font::MeasureWrapped(const StringW& text, double maxWidth) {
    return MeasureLaid(text, maxWidth, true);
}

Vector2<double> Font::MeasureLaid(const StringW& text, double maxWidth, bool wrap) {
    IDWriteFactory* factory = SharedDWriteFactory();
    if (factory == nullptr)
        return {};
    // The wrapping mode is part of the key: a wrapped and a single-line layout of one text at one
    // width measure differently.
    DropCachesOfAnotherScale();
    // The scale check has to come first: with a layout still cached, GetTextFormat is not reached
    // below, and the text would be measured at the old scale.
    if (textLayout && (layoutText != text || layoutWidth != maxWidth || layoutWraps != wrap))
        textLayout.Reset();
    if (!textLayout) {
        IDWriteTextFormat* format = GetTextFormat();
        if (format == nullptr ||
            FAILED(factory->CreateTextLayout(text.CStr(), text.length, format, static_cast<float>(maxWidth),
                                             kLayoutHeight, &textLayout))) {
            textLayout.Reset();
            return {};
        }
        // Set on the layout and not on the format, so one format serves both kinds of measuring.
        textLayout->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
        // The key is recorded only once a layout exists, so it describes the cached one.
        layoutText = text;
        layoutWidth = maxWidth;
        layoutWraps = wrap;
    }
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(textLayout->GetMetrics(&metrics)))
        return {};
    return {metrics.widthIncludingTrailingWhitespace, metrics.height};
}

void Font::DropCaches() {
    textLayout.Reset();
    textFormat.Reset();
}

void Font::DropCachesOfAnotherScale() {
    // Both sides come from the same EmSize calculation, so an unchanged factor compares exactly
    // equal. Checking the format is enough, because a layout does not outlive it.
    if (textFormat && textFormat->GetFontSize() != EmSize(size, RenderContext::GetDpiScale().y))
        DropCaches();
}
