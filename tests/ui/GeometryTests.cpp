// The arithmetic of drawing: the DPI factor, where pictures go in their rectangles, and opacity.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/Color.h"
#include "core/Rect.h"
#include "ui/Alignment.h"
#include "ui/DpiScale.h"
#include "ui/Image.h"
#include "ui/ImageFit.h"
#include "ui/RenderContext.h"

namespace {

// Runs tables of inputs and expected results through the scaling, fitting and opacity functions
// and compares numbers, drawing nothing. Destinations are inclusive pixel rectangles, whereas a
// fitted picture's right minus left equals its width. The screen factor override is state shared
// between tests, so the test that sets it also removes it.
struct DpiCase {
    const char* name;
    int dpiX, dpiY;
    Vector2<int> desktop;
    double expectedX, expectedY;
    // Whether the desktop size has to be asked for; it is not when both factors start at 1 or
    // below.
    bool desktopRead;
};

// A factor starts at DPI / 96 and each step multiplies both axes by 0.9: 144 DPI gives 1.5, and
// four steps give 1.5 * 0.6561 = 0.98415. Uneven axes take the same number of steps, so 1.0 and
// 1.5 become 0.6561 and 0.98415.
const DpiCase kDpiCases[] = {
    {"96 DPI is exactly 1, the desktop unread", 96, 96, {800, 600}, 1.0, 1.0, false},
    {"144 DPI on 1366x768 shrinks four times", 144, 144, {1366, 768}, 0.98415, 0.98415, true},
    {"144 DPI on a large desktop keeps 1.5", 144, 144, {2560, 1440}, 1.5, 1.5, true},
    {"120 DPI on 1280x800 shrinks below 1", 120, 120, {1280, 800}, 0.91125, 0.91125, true},
    {"uneven factors shrink together", 96, 144, {1366, 768}, 0.6561, 0.98415, true},
    {"below 96 DPI is not enlarged", 72, 72, {640, 480}, 0.75, 0.75, false},
};

TEST(DpiScale, FactorsShrinkInTenPercentStepsUntilTheDesktopFits) {
    for (const DpiCase& c : kDpiCases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        // The callback counts its calls, so the test also catches a desktop size read needlessly
        // or once per shrinking step.
        Vector2<double> factor = ComputeDpiScale(c.dpiX, c.dpiY, [&] {
            ++reads;
            return c.desktop;
        });
        // Repeated multiplication by 0.9 is inexact in binary, hence the tolerance.
        EXPECT_NEAR(factor.x, c.expectedX, 1e-9);
        EXPECT_NEAR(factor.y, c.expectedY, 1e-9);
        EXPECT_EQ(reads, c.desktopRead ? 1 : 0);
    }
}

TEST(DpiScale, TheScreenOfTheTestsIs96Dpi) {
    Vector2<double> factor = RenderContext::GetDpiScale();
    EXPECT_EQ(factor.x, 1.0);
    EXPECT_EQ(factor.y, 1.0);
}

// Rect<int> takes (left, top, right, bottom).
const Rect<int> kWide(0, 0, 99, 19);  // 100 x 20

struct FitCase {
    const char* name;
    Rect<int> destination;
    double width, height;
    uint8_t align;
    Rect<double> expected;
};

const FitCase kFitCases[] = {
    {"shrinks to the height and centres", kWide, 32, 32, kAlignCentre, {39.5, -0.5, 59.5, 19.5}},
    {"no alignment stretches over the rectangle", kWide, 32, 32, 0, {0, 0, 99, 19}},
    {"left and top", kWide, 32, 32, kAlignLeft | kAlignTop, {0, 0, 20, 20}},
    {"right and bottom", kWide, 32, 32, kAlignRight | kAlignBottom, {79, -1, 99, 19}},
    {"a small picture is not enlarged", Rect<int>(10, 10, 109, 109), 16, 8, kAlignCentre, {51.5, 55.5, 67.5, 63.5}},
    {"too wide shrinks to the width first", Rect<int>(0, 0, 49, 99), 100, 50, kAlignLeft | kAlignTop, {0, 0, 50, 25}},
    {"left only stretches vertically", kWide, 10, 10, kAlignLeft, {0, 0, 10, 19}},
};

TEST(ImageFit, PicturesShrinkKeepingTheirAspectAndFollowTheirAlignment) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        Rect<double> placed = FitImage(c.destination, c.width, c.height, c.align);
        EXPECT_DOUBLE_EQ(placed.left, c.expected.left);
        EXPECT_DOUBLE_EQ(placed.top, c.expected.top);
        EXPECT_DOUBLE_EQ(placed.right, c.expected.right);
        EXPECT_DOUBLE_EQ(placed.bottom, c.expected.bottom);
    }
}

TEST(ImageFit, TheWholePixelFormTruncatesEveryDivision) {
    // The middle and the half size are truncated separately: 19 / 2 - 20 / 2 = 9 - 10 = -1.
    // Halving the difference (19 - 20) / 2 instead would give 0.
    EXPECT_EQ(FitImageWhole(kWide, 32, 32, kAlignCentre), Rect<int>(39, -1, 59, 19));
    EXPECT_EQ(FitImageWhole(Rect<int>(0, 0, 49, 99), 100, 50, kAlignCentre), Rect<int>(-1, 37, 49, 62));
    // An empty picture in an inverted rectangle neither divides by zero nor moves.
    EXPECT_EQ(FitImageWhole(Rect<int>(10, 10, 5, 5), 0, 0, kAlignCentre), Rect<int>(10, 10, 5, 5));

    Image picture;
    picture.SetSize({32, 32});
    // At factor 1, a picture with its flags left as constructed lands where the centred
    // whole-pixel fit puts it.
    EXPECT_EQ(RenderContext::GetImageRect(kWide, &picture), Rect<int>(39, -1, 59, 19));
}

// GetImageRect places a control's caption beside its picture: it must give the room the picture
// takes when DrawImage draws it at the exact factor, not at the factor rounded to a whole number.
TEST(ImageFit, TheRoomOfAControlsPictureGrowsByTheExactDpiFactor) {
    struct Case {
        double factor;
        int extent;  // of a 32 x 32 picture
    };
    // Extents drop the fraction: 32 * 1.35 = 43.2 gives 43, and 32 * 0.98415 = 31.49 gives 31.
    const Case cases[] = {{1.0, 32}, {1.25, 40}, {1.35, 43}, {1.5, 48}, {0.98415, 31}};
    // The override outlasts the test body, and other tests expect GetImageRect at factor 1, so the
    // destructor clears it on every way out.
    struct RestoreScale {
        ~RestoreScale() { OverrideScreenDpiScale(std::nullopt); }
    } restore;
    Image picture;
    picture.SetSize({32, 32});
    picture.imageFlags = kAlignLeft | kAlignTop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        OverrideScreenDpiScale(Vector2<double>(c.factor, c.factor));
        // The 200 x 200 rectangle exceeds every extent, so only the factor sets the size.
        EXPECT_EQ(RenderContext::GetImageRect(Rect<int>(10, 20, 209, 219), &picture),
                  Rect<int>(10, 20, 10 + c.extent, 20 + c.extent));
    }
}

struct AlphaCase {
    uint8_t alpha, opacity, expected;
};

TEST(RenderContextColour, OpacityScalesTheAlphaOnly) {
    // Expected alpha is alpha * opacity / 255, truncated: 200 * 128 / 255 = 100.4 gives 100, and 1
    // * 254 / 255 gives 0.
    const AlphaCase cases[] = {{200, 255, 200}, {200, 0, 0}, {200, 128, 100}, {255, 1, 1}, {1, 254, 0}};
    for (const AlphaCase& c : cases) {
        // Widened to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int{c.alpha} << " at " << int{c.opacity});
        Color32i scaled = RenderContext::ScaleAlpha(Color32i(10, 20, 30, c.alpha), c.opacity);
        EXPECT_EQ(scaled, Color32i(10, 20, 30, c.expected));
    }
}

}  // namespace
