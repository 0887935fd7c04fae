// Fonts: DirectWrite formats built from the font's fields, text drawn where the alignment puts it,
// and measuring that follows every change of text, width and size.
#include <gtest/gtest.h>

#include <dwrite.h>

#include "CanvasSupport.h"
#include "ui/Alignment.h"
#include "ui/Font.h"
#include "ui/RenderContext.h"

using namespace canvastest;

namespace {

// The factor is applied on top of the 96/72 step from points to pixels: 15 points at 1.25 give 15
// * 4/3 * 1.25 = 25, and 12 points at 1.5 give 24.
TEST(FontFormat, PointsBecomeDevicePixelsByTheVerticalDpiFactor) {
    EXPECT_FLOAT_EQ(Font::EmSize(15.0, 1.25), 25.0f);
    EXPECT_FLOAT_EQ(Font::EmSize(15.0, 1.0), 20.0f);
    EXPECT_FLOAT_EQ(Font::EmSize(12.0, 1.5), 24.0f);

    Font font(15.0, L"Helvetica");
    // The flag is written straight to the field with no setter to announce it, so it is set before
    // the format is first asked for.
    font.fontFlags |= Font::kBold;
    IDWriteTextFormat* format = font.GetTextFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_FLOAT_EQ(format->GetFontSize(), Font::EmSize(15.0, RenderContext::GetDpiScale().y));
    EXPECT_EQ(format->GetFontWeight(), DWRITE_FONT_WEIGHT_BOLD);
    wchar_t family[32] = {};
    ASSERT_EQ(format->GetFontFamilyName(family, 32), S_OK);
    EXPECT_STREQ(family, L"Helvetica");

    // A font built without arguments has size 16 and normal weight; with a factor of 1.0 the
    // expected em size is 16 * 4/3, about 21.33 pixels.
    Font plain;
    ASSERT_NE(plain.GetTextFormat(), nullptr);
    EXPECT_EQ(plain.GetTextFormat()->GetFontWeight(), DWRITE_FONT_WEIGHT_NORMAL);
    EXPECT_FLOAT_EQ(plain.GetTextFormat()->GetFontSize(), Font::EmSize(16.0, 1.0));

    // A size without a family name selects the symbol font and marks it with the flag.
    Font symbols(20.0);
    EXPECT_EQ(symbols.family, L"Wingdings");
    EXPECT_EQ(symbols.fontFlags & Font::kSymbol, Font::kSymbol);
}

// Getting the same format pointer back shows that nothing was rebuilt. After a real change the
// properties of the format are compared instead, as a new object could be given a released one's
// address.
TEST(FontFormat, OnlyARealChangeOfSizeOrAlignmentRebuildsTheFormat) {
    Font font(15.0, L"Helvetica");
    IDWriteTextFormat* first = font.GetTextFormat();
    ASSERT_NE(first, nullptr);
    // Zero and negative sizes are refused, and 15.0 is already the current size, so none of the
    // three may touch the font.
    for (double ignored : {0.0, -3.0, 15.0}) {
        font.SetSize(ignored);
        EXPECT_EQ(font.size, 15.0);
        EXPECT_EQ(font.GetTextFormat(), first) << ignored;
    }
    font.SetAlignment(kAlignLeft | kAlignTop);
    EXPECT_EQ(font.GetTextFormat(), first);
    // A DirectWrite text format holds no colour, so a new colour needs no new format.
    font.SetColor(kRed);
    EXPECT_EQ(font.GetTextFormat(), first);

    font.SetSize(30.0);
    ASSERT_NE(font.GetTextFormat(), nullptr);
    EXPECT_FLOAT_EQ(font.GetTextFormat()->GetFontSize(), Font::EmSize(30.0, 1.0));
    font.SetAlignment(kAlignCentre);
    EXPECT_EQ(font.GetTextFormat()->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_CENTER);

    Font copy(font);
    EXPECT_EQ(copy.size, 30.0);
    EXPECT_EQ(copy.fontFlags, font.fontFlags);
    EXPECT_EQ(copy.color, kRed);
    // Both fonts are alive here, so different pointers prove that the copy has a format of its
    // own.
    EXPECT_NE(copy.GetTextFormat(), font.GetTextFormat());
}

// Each flag is compared for equality, so false demands that the ink is not there. Bottom alignment
// has no flag: it is the case with both top and centreY false.
struct AlignmentCase {
    uint8_t align;
    DWRITE_TEXT_ALIGNMENT text;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
    // Where the ink lies in the 200 x 100 canvas.
    bool left, centreX, right, top, centreY;
};

TEST(FontDrawing, TextSitsWhereItsAlignmentPutsIt) {
    const AlignmentCase cases[] = {
        {0x0F, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false, true, false, false, true},
        {0x0B, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, true, false, false, false, true},
        {0x06, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR, false, false, true, true, false},
        {0x00, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR, true, false, false, true, false},
        {0x0C, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_FAR, false, false, true, false, false},
    };
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment 0x" << std::hex << int{c.align});
        Font font(15.0, L"Helvetica");
        font.SetAlignment(c.align);
        ASSERT_NE(font.GetTextFormat(), nullptr);
        EXPECT_EQ(font.GetTextFormat()->GetTextAlignment(), c.text);
        EXPECT_EQ(font.GetTextFormat()->GetParagraphAlignment(), c.paragraph);

        Canvas canvas(200, 100);
        canvas.context->DrawText(Rect<int>(0, 0, 199, 99), font, L"Hxg");
        // The threshold leaves out faint anti-aliased edge pixels, which would widen the bounds.
        Rect<int> ink = canvas.Finish().Bounds([](const Color32i& p) { return p.a > 64; });
        // With no matching pixel the bounds come back inverted, and the middles worked out below
        // would mean nothing.
        ASSERT_LE(ink.left, ink.right) << "no text was drawn";
        int middleX = (ink.left + ink.right) / 2;
        int middleY = (ink.top + ink.bottom) / 2;
        // Ink counts as being at a side within about 10 pixels of it: left of 10, or right of 189
        // in a canvas whose last column is 199.
        EXPECT_EQ(ink.left < 10, c.left) << ink.left;
        EXPECT_EQ(middleX > 90 && middleX < 110, c.centreX) << middleX;
        EXPECT_EQ(ink.right > 189, c.right) << ink.right;
        EXPECT_EQ(ink.top < 15, c.top) << ink.top;
        EXPECT_EQ(middleY > 40 && middleY < 60, c.centreY) << middleY;
        if (!c.top && !c.centreY) {
            EXPECT_GT(ink.bottom, 85);
        }
    }
}

TEST(FontDrawing, TextTakesTheFontColourAndAnInvisibleColourDrawsNothing) {
    Font font(15.0, L"Helvetica");
    font.SetColor(kBlue);
    Canvas canvas(100, 40);
    canvas.context->DrawText(Rect<int>(0, 0, 99, 39), font, L"HHHH");
    PixelGrid pixels = canvas.Finish();
    // At least one pixel must be covered fully enough to have exactly the font's blue; the next
    // check rules out red or green in the blended edges.
    EXPECT_LE(pixels.Bounds([](const Color32i& p) { return p == kBlue; }).left, 99);
    EXPECT_EQ(pixels.Bounds([](const Color32i& p) { return p.a > 0 && (p.r > 0 || p.g > 0); }).right, -1);

    font.SetColor(Color32i(0, 0, 255, 0));
    canvas.Reopen();
    // Starting from a cleared canvas, any alpha found afterwards can only come from the second
    // text.
    canvas.context->Clear(kClear);
    canvas.context->DrawText(Rect<int>(0, 0, 99, 39), font, L"HHHH");
    EXPECT_EQ(canvas.Finish().Bounds([](const Color32i& p) { return p.a > 0; }).right, -1);
}

TEST(FontMeasuring, SizesFollowTextWidthAndFontSize) {
    Font font(15.0, L"Helvetica");
    Vector2<double> ab = font.Measure(L"ab");
    Vector2<double> abSpace = font.Measure(L"ab ");
    EXPECT_GT(ab.x, 0.0);
    EXPECT_GT(abSpace.x, ab.x) << "trailing white space counts";
    // Repeating the first text after a longer one shows that the result follows the text and is
    // not left over from the previous call.
    EXPECT_EQ(font.Measure(L"ab").x, ab.x);

    Vector2<double> empty = font.Measure(L"");
    EXPECT_EQ(empty.x, 0.0);
    EXPECT_NEAR(empty.y, ab.y, 0.01) << "an empty text is one line high";

    const wchar_t* sentence = L"several words that do not fit on one short line";
    Vector2<double> oneLine = font.Measure(sentence);
    Vector2<double> wrapped = font.MeasureWrapped(sentence, 80.0);
    EXPECT_LE(wrapped.x, 80.0);
    // More than twice the height of one line means that the text wrapped onto at least three
    // lines.
    EXPECT_GT(wrapped.y, 2 * oneLine.y);
    // The wrap width of 80 must not linger into a later one-line measurement.
    EXPECT_EQ(font.Measure(sentence).x, oneLine.x);
    // At a width of 1 the wrapped text stands one word per line; measured on one line it does not.
    EXPECT_GT(font.MeasureWrapped(sentence, 1.0).y, wrapped.y);
    EXPECT_EQ(font.Measure(sentence).y, oneLine.y);

    font.SetSize(30.0);
    Vector2<double> larger = font.Measure(L"ab");
    // Going from 15 to 30 points doubles both measures, give or take a tenth of the old value; a
    // result kept from before SetSize would fail here.
    EXPECT_NEAR(larger.x, 2 * ab.x, ab.x * 0.1);
    EXPECT_NEAR(larger.y, 2 * ab.y, ab.y * 0.1);
}

}  // namespace
