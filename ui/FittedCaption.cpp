#include "ui/FittedCaption.h"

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
    if (!SameLook(shrunk_, font))
        shrunk_ = font;
    shrunk_.SetColor(font.color);
    shrunk_.SetSize(fitted);
    context->DrawText(rect, shrunk_, text);
}
