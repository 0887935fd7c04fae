// Captions of labels and buttons are never cut: a caption that does not fit on one line is drawn
// with a smaller copy of its font, at about 95 % of the available width. A label in a narrow cell
// may wrap its caption at word boundaries instead, when that keeps it larger.
#pragma once

#include "core/Rect.h"
#include "core/StringW.h"
#include "ui/Font.h"

class RenderContext;

// The size for a text measured at measuredWidth in a rectangle availableWidth wide: size itself
// when the text fits with a 2-pixel margin, otherwise shrunk to 95 % of the width.
double FittedFontSize(double size, double measuredWidth, double availableWidth);

class FittedCaption {
public:
    // Draws text into rect with font, shrunk to fit availableWidth when it does not.
    void Draw(RenderContext* context, const Rect<int>& rect, Font& font, const StringW& text, int availableWidth);
    // As Draw, but a text too wide for one line is first wrapped at word boundaries, at the
    // largest size up to the font's own at which its lines fit the rectangle and no word is
    // broken; only when even the one-line size is larger is it shrunk onto one line.
    void DrawWrapped(RenderContext* context, const Rect<int>& rect, Font& font, const StringW& text);

private:
    // Sets shrunk_ to the font's look at that size.
    Font& ShrunkCopy(Font& font, double size);
    double WrappedSize(Font& font, const StringW& text, double width, double height);

    // The smaller copy is kept, so its text format is made again only when the size changes.
    Font shrunk_;
    // The last choice of DrawWrapped, kept since a label redraws the same text many times.
    struct WrapChoice {
        StringW text;
        double fontSize = 0.0;
        double width = 0.0;
        double height = 0.0;
        double size = 0.0;
    } wrapChoice_;
};
