// Captions of labels and buttons are never cut or wrapped: a caption that does not fit on one line
// is drawn with a smaller copy of its font, at about 95 % of the available width.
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

private:
    // The smaller copy is kept, so its text format is made again only when the size changes.
    Font shrunk_;
};
