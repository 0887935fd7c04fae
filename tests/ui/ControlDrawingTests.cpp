// What labels, buttons and the image element draw, read back from a canvas: the highlight frame,
// captions in the current language shrunk onto one line, the button's face, frame and corner
// indicator in each state, its picture above or beside the caption (scaled with the DPI factor),
// its tinted silhouette (the
// caption buttons' icons), and a fitted picture.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "CanvasSupport.h"
#include "core/LocalizedText.h"
#include "core/Rounding.h"
#include "core/ResourceStrings.h"
#include "ui/Alignment.h"
#include "ui/DpiScale.h"
#include "ui/FittedCaption.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsImage.h"
#include "ui/UIWindowsStatic.h"

using namespace canvastest;

namespace {

constexpr unsigned kOkText = 2003;
constexpr Color32i kGrey{128, 128, 128, 255};

Rect<int> Whole(int width, int height) {
    return Rect<int>(0, 0, width - 1, height - 1);
}

// The element drawn at the canvas's top-left corner; the canvas may be wider, to catch overflow.
template <typename Element>
PixelGrid DrawnAlone(Element& element, int width, int height, int canvasWidth = 0) {
    element.size = {width, height};
    Canvas canvas(canvasWidth > width ? canvasWidth : width, height);
    element.Draw(canvas.context, Whole(width, height));
    return canvas.Finish();
}

std::unique_ptr<Image> SolidPicture(int size, const Color32i& color) {
    auto picture = std::make_unique<Image>();
    PaintSolid(*picture, size, size, color);
    return picture;
}

bool IsWhiteInk(const Color32i& c) {
    return c.a == 255 && c.r > 200 && c.g > 200 && c.b > 200;
}

TEST(CaptionFitting, ACaptionThatDoesNotFitIsShrunkToNinetyFivePercentOfTheWidth) {
    struct Case {
        double measured;
        double expected;  // points, for a 15-point font in 200 pixels
    };
    const Case cases[] = {
        {300.0, 200.0 * 15.0 / 300.0 * 0.95},  // about 63 % of the size
        {198.0, 200.0 * 15.0 / 198.0 * 0.95},  // within the 2-pixel margin: shrunk too
        {197.5, 15.0},
        {0.0, 15.0},  // nothing measured: left alone
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FittedFontSize(15.0, c.measured, 200.0), c.expected) << c.measured;
}

struct FrameCase {
    const char* name;
    uint8_t highlightLevel;
    bool enabled;
    Color32i frame;  // inside the 6-pixel band
};

TEST(LabelDrawing, TheFrameLightsUpWithTheHighlight) {
    const FrameCase cases[] = {
        {"no highlight: the transparent border colour", 0, true, kClear},
        {"full highlight", 255, true, kRed},
        {"disabled", 255, false, kGrey},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsStatic label;
        label.highlightColor = kRed;
        label.highlightLevel = c.highlightLevel;
        label.SetEnabled(c.enabled);
        PixelGrid pixels = DrawnAlone(label, 100, 60);
        for (int x : {1, 5, 95, 98})
            EXPECT_EQ(pixels.At(x, 30), c.frame) << x;
        EXPECT_EQ(pixels.At(8, 30), kClear);
        EXPECT_EQ(pixels.At(50, 2), c.frame);
    }
}

TEST(LabelDrawing, ALabelShowsItsCaptionInTheCurrentLanguage) {
    ResourceStrings::Instance()->SetLanguage(1);
    UIWindowsStatic label;
    label.SetText(LocalizedText(kOkText));
    EXPECT_EQ(label.GetText().GetText(), StringW(L"OK"));
    PixelGrid pixels = DrawnAlone(label, 200, 60);
    Rect<int> ink = pixels.Bounds([](const Color32i& c) { return c.a > 128; });
    ASSERT_LE(ink.left, ink.right) << "no caption drawn";
    EXPECT_LT(ink.left, 10);  // left and top aligned
    EXPECT_LT(ink.top, 15);
    EXPECT_LT(ink.right, 60);

    // The same text again is no change; an empty caption draws nothing.
    label.SetText(LocalizedText(kOkText));
    EXPECT_EQ(label.GetText().ResourceId(), kOkText);
    label.SetText(LocalizedText(L""));
    PixelGrid empty = DrawnAlone(label, 200, 60);
    EXPECT_GT(empty.Bounds([](const Color32i& c) { return c.a != 0; }).left, 199);
}

TEST(LabelDrawing, ACaptionTooLongForTheLabelIsShrunkOntoOneLine) {
    UIWindowsStatic label;
    const StringW text(L"A caption that is far wider than its label");
    label.SetText(text);
    const double fullWidth = label.captionFont.Measure(text).x;
    const double lineHeight = label.captionFont.Measure(text).y;
    ASSERT_GT(fullWidth, 250.0);

    PixelGrid pixels = DrawnAlone(label, 200, 120, 400);
    Rect<int> ink = pixels.Bounds([](const Color32i& c) { return c.a > 64; });
    ASSERT_LE(ink.left, ink.right) << "no caption drawn";
    EXPECT_LE(ink.right, 199);
    EXPECT_GT(ink.right - ink.left, 150);               // it still uses most of the width
    EXPECT_LT(ink.bottom - ink.top, lineHeight * 0.8);  // one smaller line, not wrapped lines
}

// The mode bar's status cell: a state's text wraps at word boundaries instead of shrinking to an
// unreadable single line; a single word too wide for the label is still shrunk, never broken.
TEST(LabelDrawing, AWrappingLabelBreaksALongCaptionIntoLinesAtWordsBeforeShrinkingIt) {
    struct Case {
        const wchar_t* text;
        bool wrapped;
    };
    const Case cases[] = {
        {L"No eye tracker found. Please check that it is plugged in.", true},
        {L"Unbreakablewordfartoowideforthislabel", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrapped ? "a sentence" : "one long word");
        UIWindowsStatic label;
        label.captionWraps = true;
        label.captionFont.SetSize(16.0);
        label.SetText(StringW(c.text));
        const double lineHeight = label.captionFont.Measure(StringW(c.text)).y;
        PixelGrid pixels = DrawnAlone(label, 160, 120, 320);
        Rect<int> ink = pixels.Bounds([](const Color32i& p) { return p.a > 64; });
        ASSERT_LE(ink.left, ink.right) << "no caption drawn";
        EXPECT_LE(ink.right, 159) << "drawn beyond the label";
        EXPECT_LE(ink.bottom, 119) << "drawn below the label";
        if (c.wrapped)
            EXPECT_GT(ink.bottom - ink.top, lineHeight * 1.5) << "not on several lines";
        else
            EXPECT_LT(ink.bottom - ink.top, lineHeight * 0.8) << "broken inside the word";
    }
}

struct FaceCase {
    const char* name;
    std::function<void(UIWindowsButton&)> setUp;
    Color32i frame;      // at (2, 50)
    Color32i face;       // at (40, 40)
    Color32i indicator;  // at (77, 77), the middle of the corner indicator
};

TEST(ButtonDrawing, FaceFrameAndIndicatorFollowStyleAndState) {
    const Color32i background{155, 211, 218, 255};
    const Color32i fill{64, 64, 64, 255};
    const Color32i shaded = Color32i::Blend(background, fill, 128);
    const Color32i dot = Color32i::Blend(background, fill, 80);
    const FaceCase cases[] = {
        {"normal style: shaded face and a dot", [](UIWindowsButton&) {}, kClear, shaded, dot},
        {"selected style without its picture: plain face, nothing in the corner",
         [](UIWindowsButton& b) { b.SetStyle(ButtonStyleSelected); }, kClear, background, background},
        {"selected style with its picture",
         [](UIWindowsButton& b) {
             b.SetStyle(ButtonStyleSelected);
             b.selectedImage = SolidPicture(16, kBlue);
         },
         kClear, background, kBlue},
        {"selected style keeping the shaded face",
         [](UIWindowsButton& b) {
             b.SetStyle(ButtonStyleSelected);
             b.selectedKeepsFace = true;
         },
         kClear, shaded, shaded},
        {"any other style: plain face and a dot", [](UIWindowsButton& b) { b.SetStyle(5); }, kClear, background, dot},
        {"disabled: grey", [](UIWindowsButton& b) { b.SetEnabled(false); }, kClear, kGrey, dot},
        {"highlighted: frame in the highlight colour, lighter face", [](UIWindowsButton& b) { b.highlightLevel = 255; },
         background, Color32i::Blend(background, fill, 128 + 255 / 4), Color32i::Blend(background, fill, 80 + 255 / 4)},
        {"pressed: the wide dark frame", [](UIWindowsButton& b) { b.buttonFlags |= ButtonPressed; },
         Color32i(77, 105, 109, 255), shaded, dot},
        {"transparent colours: nothing but what is highlighted",
         [](UIWindowsButton& b) {
             b.backgroundColor = kClear;
             b.fillColor = kClear;
         },
         kClear, kClear, kClear},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsButton button;
        button.buttonFlags |= ButtonIndicator1;
        c.setUp(button);
        PixelGrid pixels = DrawnAlone(button, 100, 100);
        EXPECT_EQ(pixels.At(2, 50), c.frame);
        EXPECT_EQ(pixels.At(40, 40), c.face);
        EXPECT_EQ(pixels.At(77, 77), c.indicator);
    }
}

TEST(ButtonDrawing, TheIndicatorSitsInTheCornerOfTheContentRectangle) {
    // 100 x 100: the content is 80 x 80 from (10, 10), so the indicator square is 20 pixels wide,
    // 2 pixels in from the content's bottom-right corner: (67, 67) to (87, 87).
    UIWindowsButton button;
    button.buttonFlags |= ButtonIndicator2;
    button.SetStyle(ButtonStyleAlternate);
    button.alternateImage = SolidPicture(20, kRed);
    PixelGrid pixels = DrawnAlone(button, 100, 100);
    for (Vector2<int> inside : {Vector2<int>{68, 68}, Vector2<int>{77, 77}, Vector2<int>{86, 86}})
        EXPECT_EQ(pixels.At(inside.x, inside.y), kRed) << inside.x << "," << inside.y;
    for (Vector2<int> outside :
         {Vector2<int>{65, 77}, Vector2<int>{89, 77}, Vector2<int>{77, 65}, Vector2<int>{77, 89}})
        EXPECT_NE(pixels.At(outside.x, outside.y), kRed) << outside.x << "," << outside.y;
}

struct PictureCase {
    const char* name;
    uint8_t captionAlignment;
    bool captionBelow;  // else to the right
};

TEST(ButtonDrawing, TheCaptionGoesBelowTheOrBesideAPictureByItsAlignment) {
    const PictureCase cases[] = {
        {"centred caption: picture on top, caption below", kAlignCentre, true},
        {"left-aligned caption: picture at the left, caption to its right", kAlignLeft | kAlignCentreY, false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsButton button;
        button.captionFont.SetAlignment(c.captionAlignment);
        button.SetText(StringW(L"OK"));
        button.captionImage = SolidPicture(32, kRed);
        PixelGrid pixels = DrawnAlone(button, 100, 100);
        Rect<int> picture = pixels.Bounds([](const Color32i& p) { return p == kRed; });
        Rect<int> caption = pixels.Bounds(IsWhiteInk);
        ASSERT_LE(picture.left, picture.right) << "no picture drawn";
        ASSERT_LE(caption.left, caption.right) << "no caption drawn";
        // Q runs from 10 to 89; the 32-pixel picture is centred in the rest of its axis.
        EXPECT_EQ(picture.top, c.captionBelow ? 10 : 33);
        EXPECT_EQ(picture.left, c.captionBelow ? 33 : 10);
        if (c.captionBelow)
            EXPECT_GT(caption.top, picture.bottom);
        else
            EXPECT_GT(caption.left, picture.right);
    }
}

struct ScaledPictureCase {
    const char* name;
    double factor;
    uint8_t captionAlignment;
    bool captionBelow;  // else to the right
};

// The settings window's page buttons and the wizard's buttons: at 125 % and 150 % their picture
// grows as their text does, and the caption stands beside the picture as drawn, not beside room
// made for a picture of another size.
TEST(ButtonDrawing, APictureWithACaptionGrowsWithTheDpiFactor) {
    const ScaledPictureCase cases[] = {
        {"100 %, caption below", 1.0, kAlignCentre, true},
        {"125 %, caption below", 1.25, kAlignCentre, true},
        {"150 %, caption below", 1.5, kAlignCentre, true},
        {"100 %, caption beside", 1.0, kAlignLeft | kAlignCentreY, false},
        {"125 %, caption beside", 1.25, kAlignLeft | kAlignCentreY, false},
        {"150 %, caption beside", 1.5, kAlignLeft | kAlignCentreY, false},
    };
    struct RestoreScale {
        ~RestoreScale() { OverrideScreenDpiScale(std::nullopt); }
    } restore;
    for (const ScaledPictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        OverrideScreenDpiScale(Vector2<double>(c.factor, c.factor));
        UIWindowsButton button;
        button.captionFont.SetAlignment(c.captionAlignment);
        button.SetText(StringW(L"OK"));
        button.captionImage = SolidPicture(32, kRed);
        PixelGrid pixels = DrawnAlone(button, 200, 200);
        Rect<int> picture = pixels.Bounds([](const Color32i& p) { return p == kRed; });
        Rect<int> caption = pixels.Bounds(IsWhiteInk);
        ASSERT_LE(picture.left, picture.right) << "no picture drawn";
        ASSERT_LE(caption.left, caption.right) << "no caption drawn";
        const int scaled = RoundToInt(32 * c.factor);
        // The edges of a picture drawn at a fraction of a pixel blend with the face.
        EXPECT_NEAR(picture.right - picture.left + 1, scaled, 1);
        EXPECT_NEAR(picture.bottom - picture.top + 1, scaled, 1);
        if (c.captionBelow) {
            EXPECT_GT(caption.top, picture.bottom);
        } else {
            // The gap of 5 pixels and the first letter's side bearing.
            EXPECT_GT(caption.left, picture.right);
            EXPECT_LE(caption.left - picture.right, button.imageTextGap + 4);
        }
    }
}

// A 32 x 32 picture in some colour of its own, opaque in its left half and transparent in its right.
Image* HalfOpaquePicture() {
    auto* picture = new Image();
    picture->SetSize({32, 32});
    RenderContext* context = picture->GetDrawContext();
    context->BeginDraw();
    context->Clear(kClear);
    context->FillRect(Rect<int>(0, 0, 15, 31), Color32i(200, 100, 50, 255));
    EXPECT_TRUE(context->EndDraw());
    return picture;
}

struct TintCase {
    const char* name;
    uint8_t highlightLevel;
    uint8_t flashLevel;
    Color32i ink;
};

// The caption buttons of the mode bar, the settings window and the wizard are drawn this way, on
// a transparent face: a blank silhouette leaves a person with no visible close button.
TEST(ButtonDrawing, ATintedPictureIsASilhouetteInTheTintThatFollowsHighlightAndFlash) {
    const Color32i flash{255, 255, 0, 255};
    const TintCase cases[] = {
        {"normal", 0, 0, kBlue},
        {"highlighted", 255, 0, kGreen},
        {"at the top of a flash", 0, 255, flash},
    };
    for (const TintCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsButton button;
        button.backgroundColor = kClear;
        button.fillColor = kClear;
        button.borderColor = kClear;
        button.highlightColor = kClear;
        button.tintImage = true;
        button.tintNormal = kBlue;
        button.tintHighlighted = kGreen;
        button.flashColor = flash;
        button.highlightLevel = c.highlightLevel;
        button.flashLevel = c.flashLevel;
        button.captionImage.reset(HalfOpaquePicture());
        PixelGrid pixels = DrawnAlone(button, 100, 100);
        // The content rectangle runs from 10 to 89: the picture is centred in it, from 33.5 to 65.5.
        EXPECT_EQ(pixels.At(40, 50), c.ink) << "the opaque half";
        EXPECT_EQ(pixels.At(58, 50), kClear) << "the transparent half";
        EXPECT_EQ(pixels.At(20, 50), kClear) << "beside the picture";
    }
}

TEST(ImageElement, ThePictureIsFittedIntoTheElementAndReplaceable) {
    UIWindowsImage element;
    element.SetImage(SolidPicture(32, kRed));
    PixelGrid pixels = DrawnAlone(element, 100, 20);
    // Shrunk to 20 x 20 and centred: from 49.5 - 10.
    Rect<int> red = pixels.Bounds([](const Color32i& c) { return c.a > 128 && c.r > 128; });
    EXPECT_NEAR(red.left, 40, 1);
    EXPECT_NEAR(red.right, 59, 1);
    EXPECT_EQ(red.top, 0);
    EXPECT_EQ(red.bottom, 19);

    // Emptied, it draws only its background.
    element.SetImage(nullptr);
    element.backgroundColor = kGreen;
    element.currentOpacity = 255;
    Canvas canvas(100, 20);
    element.DrawTree(canvas.context, Whole(100, 20));
    PixelGrid background = canvas.Finish();
    EXPECT_EQ(background.Bounds([](const Color32i& c) { return c != kGreen; }).right, -1);
}

}  // namespace
