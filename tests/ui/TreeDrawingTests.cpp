// Drawing an element tree into an image and reading the pixels back: order, backgrounds and
// borders, opacity down the tree, clipping to the parent and the slide of a fading child.
#include <gtest/gtest.h>

#include "CanvasSupport.h"
#include "TreeSupport.h"
#include "ui/UIWindows.h"

using namespace canvastest;
using namespace treetest;

namespace {

// Fills its whole rectangle with one colour as its own content.
class PaintElement : public UIWindows {
public:
    explicit PaintElement(const Color32i& fill) : fill(fill) {}
    // Fills through Draw and leaves backgroundColor alone, so a test can tell an element's own
    // content apart from its background.
    void Draw(RenderContext* context, const Rect<int>& rect) override { context->FillRect(rect, fill); }
    Color32i fill;
};

// A shown element of a given place and size, fully opaque.
template <typename T>
T* Shown(T* element, int x, int y, int w, int h) {
    element->position = {x, y};
    element->size = {w, h};
    element->flags |= ElementVisible;
    element->currentOpacity = 255;
    return element;
}

// Takes ownership and hands it back, so the call can sit inside AddChild. The place and size set
// here replace those given to Block, which is why callers pass it zeros.
template <typename T>
std::unique_ptr<T> Shown(std::unique_ptr<T> element, int x, int y, int w, int h) {
    Shown(element.get(), x, y, w, h);
    return element;
}

// Rect edges are inclusive: a 40 x 40 image gives 0, 0, 39, 39.
Rect<int> TreeDrawingWhole(int w, int h) {
    return Rect<int>(0.0, 0.0, w - 1.0, h - 1.0);
}

// Makes a fresh canvas per call, so a test can draw the same tree twice without the first picture
// showing in the second.
PixelGrid DrawInto(UIWindows& top, int w, int h) {
    Canvas canvas(w, h);
    top.DrawTree(canvas.context, TreeDrawingWhole(w, h));
    return canvas.Finish();
}

// Red covers 0 to 19 and green 10 to 29 on both axes. The probe at 15 lies in the overlap and
// tells the order, 25 is green alone, and 35 is outside both.
TEST(TreeDrawing, LaterChildrenDrawOnTopOfEarlierOnes) {
    UIWindows top;
    Shown(&top, 0, 0, 40, 40);
    top.AddChild(Shown(Block(0, 0, 0, 0, kRed), 0, 0, 20, 20));
    top.AddChild(Shown(Block(0, 0, 0, 0, kGreen), 10, 10, 20, 20));
    PixelGrid pixels = DrawInto(top, 40, 40);
    EXPECT_EQ(pixels.At(5, 5), kRed);
    EXPECT_EQ(pixels.At(15, 15), kGreen);
    EXPECT_EQ(pixels.At(25, 25), kGreen);
    EXPECT_EQ(pixels.At(35, 35), kClear);
}

TEST(TreeDrawing, OwnContentGoesUnderTheChildrenUnlessAskedOtherwise) {
    for (bool contentOver : {false, true}) {
        SCOPED_TRACE(contentOver);
        PaintElement top(kBlue);
        Shown(&top, 0, 0, 30, 30);
        if (contentOver)
            top.flags |= ElementContentOverChildren;
        top.AddChild(Shown(Block(0, 0, 0, 0, kRed), 5, 5, 10, 10));
        PixelGrid pixels = DrawInto(top, 30, 30);
        // The child covers 5 to 14, so the order shows at 8. The probe at 20 is outside it and
        // stays blue in both runs, which proves the content was drawn at all.
        EXPECT_EQ(pixels.At(8, 8), contentOver ? kBlue : kRed);
        EXPECT_EQ(pixels.At(20, 20), kBlue);
    }
}

struct BackgroundCase {
    const char* name;
    Color32i background;
    Color32i border;
    Rect<int> widths;
    // Probes: left strip, top strip, right strip, bottom strip, inside.
    Color32i left, top, right, bottom, inside;
};

TEST(TreeDrawing, BackgroundsAndBorderStrips) {
    // Widths: left 2, top 3, right 4, bottom 5 on a 30 x 30 element.
    const Rect<int> widths(2.0, 3.0, 4.0, 5.0);
    // The colours with alpha 0 keep a full red or green channel, so drawing that ignored alpha
    // would show up at the probes.
    const BackgroundCase cases[] = {
        {"border of alpha 0: the background covers everything", kGreen, Color32i(255, 0, 0, 0), widths, kGreen, kGreen,
         kGreen, kGreen, kGreen},
        {"no border widths: the background covers everything", kGreen, kRed, Rect<int>(), kGreen, kGreen, kGreen,
         kGreen, kGreen},
        {"strips in the border colour around the background", kGreen, kRed, widths, kRed, kRed, kRed, kRed, kGreen},
        {"strips only when the background has alpha 0", Color32i(0, 255, 0, 0), kRed, widths, kRed, kRed, kRed, kRed,
         kClear},
    };
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindows element;
        Shown(&element, 0, 0, 30, 30);
        element.backgroundColor = c.background;
        element.borderColor = c.border;
        element.borderWidths = c.widths;
        PixelGrid pixels = DrawInto(element, 30, 30);
        // On 30 pixels the strips take columns 0 to 1 and 26 to 29, rows 0 to 2 and 25 to 29.
        // These probes sit on each strip's innermost pixel, so a strip one pixel too thin fails.
        EXPECT_EQ(pixels.At(1, 15), c.left);
        EXPECT_EQ(pixels.At(15, 2), c.top);
        EXPECT_EQ(pixels.At(26, 15), c.right);
        EXPECT_EQ(pixels.At(15, 25), c.bottom);
        EXPECT_EQ(pixels.At(15, 15), c.inside);
        // The strips end exactly at the widths.
        EXPECT_EQ(pixels.At(2, 15), c.inside);
        EXPECT_EQ(pixels.At(25, 15), c.inside);
        EXPECT_EQ(pixels.At(15, 3), c.inside);
        EXPECT_EQ(pixels.At(15, 24), c.inside);
    }
}

TEST(TreeDrawing, AnElementAtOpacityZeroDrawsNoBackground) {
    UIWindows element;
    Shown(&element, 0, 0, 10, 10);
    element.backgroundColor = kRed;
    // Set after Shown, which makes it 255. The visible flag stays, so opacity alone keeps the red
    // away.
    element.currentOpacity = 0;
    EXPECT_EQ(DrawInto(element, 10, 10).At(5, 5), kClear);
}

TEST(TreeDrawing, OpacitiesMultiplyDownTheTree) {
    UIWindows top;
    Shown(&top, 0, 0, 20, 20);
    auto half = Shown(Block(0, 0, 0, 0), 0, 0, 20, 20);
    half->currentOpacity = 128;
    auto quarter = Shown(Block(0, 0, 0, 0, kWhite), 0, 0, 10, 20);
    quarter->currentOpacity = 128;
    UIWindows* halfInTree = top.AddChild(std::move(half));
    halfInTree->AddChild(std::move(quarter));
    halfInTree->AddChild(Shown(Block(0, 0, 0, 0, kWhite), 10, 0, 10, 20));
    PixelGrid pixels = DrawInto(top, 20, 20);
    // 128 * 128 / 255 is 64 for the child with its own 128, while its opaque sibling shows the
    // parent's 128 alone. The margin of 2 leaves room for rounding.
    EXPECT_NEAR(pixels.At(5, 5).a, 128 * 128 / 255, 2);
    EXPECT_NEAR(pixels.At(15, 5).a, 128, 2);
}

TEST(TreeDrawing, AChildIsClippedToItsParent) {
    UIWindows top;
    Shown(&top, 0, 0, 80, 80);
    auto parent = Shown(Block(0, 0, 0, 0), 10, 10, 40, 40);
    parent->AddChild(Shown(Block(0, 0, 0, 0, kRed), 20, 20, 40, 40));  // reaches to 69 inside top
    top.AddChild(std::move(parent));
    PixelGrid pixels = DrawInto(top, 80, 80);
    // The parent covers 10 to 49 and the child starts at 10 + 20 = 30. So 49 is the last pixel
    // both share, and 50 is tried on each axis separately to catch a clip missing on one.
    EXPECT_EQ(pixels.At(45, 45), kRed);
    EXPECT_EQ(pixels.At(49, 49), kRed);
    EXPECT_EQ(pixels.At(50, 45), kClear);
    EXPECT_EQ(pixels.At(45, 50), kClear);
}

TEST(TreeDrawing, HiddenAndEmptyChildrenAreNotDrawn) {
    UIWindows top;
    Shown(&top, 0, 0, 30, 10);
    auto hidden = Shown(Block(0, 0, 0, 0, kRed), 0, 0, 10, 10);
    hidden->flags = 0;
    top.AddChild(std::move(hidden));
    top.AddChild(Shown(std::make_unique<PaintElement>(kRed), 10, 0, 0, 10));
    // An inked pixel would give a right edge of 0 or more; -1 stands for none found.
    EXPECT_EQ(DrawInto(top, 30, 10).Bounds([](const Color32i& c) { return c.a != 0; }).right, -1);
}

TEST(TreeDrawing, AFadingChildSlidesRightWhileFadingInAndLeftWhileFadingOut) {
    // (255 - 128) * 15 / 255 = 7 pixels at opacity 128.
    for (int delta : {50, -50}) {
        SCOPED_TRACE(delta);
        UIWindows top;
        Shown(&top, 0, 0, 40, 20);
        auto ownedChild = Shown(Block(0, 0, 0, 0, kWhite), 15, 5, 10, 10);
        ownedChild->currentOpacity = 128;
        // The sign picks the direction: 15 + 7 = 22 fading in, 15 - 7 = 8 fading out, with the
        // right edge 9 further on. slideDistance keeps its default for this first draw.
        ownedChild->fadeDelta = static_cast<int8_t>(delta);
        UIWindows* child = top.AddChild(std::move(ownedChild));
        Rect<int> inked = DrawInto(top, 40, 20).Bounds([](const Color32i& c) { return c.a > 0; });
        EXPECT_EQ(inked.left, delta > 0 ? 22 : 8);
        EXPECT_EQ(inked.right, delta > 0 ? 31 : 17);

        child->slideDistance = 0;  // no slide at all
        EXPECT_EQ(DrawInto(top, 40, 20).Bounds([](const Color32i& c) { return c.a > 0; }).left, 15);
    }
}

}  // namespace
