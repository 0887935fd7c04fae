// The layout engine on small trees of plain elements (no window needed), the layout presets, and
// the element geometry helpers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "TreeSupport.h"
#include "core/Rect.h"
#include "ui/Layout.h"
#include "ui/UIWindows.h"

using namespace treetest;

namespace {

LayoutRule Pixels(int pixels) {
    return {LayoutPixels, 0.0f, pixels};
}
LayoutRule Percent(float percent) {
    return {LayoutPercent, percent, 0};
}
// The pixels argument is the margin when the mode is LayoutStack; LayoutSpread is used here
// without one.
LayoutRule Mode(LayoutMode mode, int pixels = 0) {
    return {mode, 0.0f, pixels};
}

// Empty rules leave the child's layout as constructed, so its startSize survives. Opacity matters
// to stacking, and an invisible child gets no flags.
struct ChildSetup {
    std::function<void(LayoutSpec&)> rules;
    Vector2<int> startSize{0, 0};
    uint8_t opacity = 255;
    bool visible = true;
};

struct LayoutCase {
    const char* name;
    Vector2<int> parentSize;
    std::vector<ChildSetup> children;
    // The right and bottom edges are inclusive, which is why the cases build these with Box.
    std::vector<Rect<int>> expected;  // left, top, right, bottom of each child, in order
    Vector2<double> dpi{1.0, 1.0};
    Rect<int> border;
};

// Edges are inclusive, so Box(40, 0, 20, 10) runs from 40 to 59 across and from 0 to 9 down.
// Leaving out the - 1 would make every expected rectangle one pixel too large.
Rect<int> Box(int left, int top, int width, int height) {
    Rect<int> r;
    r.left = left;
    r.top = top;
    r.right = left + width - 1;
    r.bottom = top + height - 1;
    return r;
}

// A visible parent with visible children, laid out once.
class Tree {
public:
    // Adds all the children before the single layout pass, because spread and shared stacked sizes
    // depend on how many visible siblings there are. Size, opacity and visibility are set first,
    // since the pass reads them.
    explicit Tree(const LayoutCase& c) {
        parent.flags = ElementVisible;
        parent.size = c.parentSize;
        parent.borderWidths = c.border;
        for (const ChildSetup& setup : c.children) {
            auto child = std::make_unique<UIWindows>();
            if (setup.rules)
                setup.rules(child->layout);
            child->size = setup.startSize;
            child->currentOpacity = setup.opacity;
            child->flags = setup.visible ? ElementVisible : 0;
            parent.AddChild(std::move(child));
        }
        LayoutChildren(parent, c.dpi);
    }
    UIWindows parent;
};

class LayoutRules : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutRules, PlaceTheChildren) {
    const LayoutCase& c = GetParam();
    SCOPED_TRACE(c.name);
    Tree tree(c);
    // Must be fatal: the loop below uses the same index for the children and the expected
    // rectangles.
    ASSERT_EQ(tree.parent.ChildCount(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.parent.Child(i)->GetRect(), c.expected[i]);
    }
}

// With three visible children in 300 pixels, each has a slot of 100 with centres at 50, 150 and
// 250. Taking off half the width of 20 puts the left edges at 40, 140 and 240.
auto SpreadX = [](LayoutSpec& s) {
    s.x = Mode(LayoutSpread);
    s.y = Pixels(0);
    s.width = Pixels(20);
    s.height = Pixels(10);
};

// Each child starts one margin after the end of the one before: 5, then 5 + 50 + 5 = 60, then 115.
// The advance of 55 is scaled by opacity, so a child at 0 adds nothing and one at 128 adds 55 *
// 128 / 255, cut to 27, which moves the next from 115 to 142.
auto StackedX = [](int margin, int width) {
    return [=](LayoutSpec& s) {
        s.x = Mode(LayoutStack, margin);
        s.width = Pixels(width);
        s.height = Pixels(10);
    };
};

// The mirror image of StackedX: in 300 pixels the first child starts at 300 - 5 - 40 = 255 and the
// second at 255 - 5 - 40 = 210, so the first child added is the rightmost.
auto StackedFromRight = [](LayoutSpec& s) {
    s.right = Mode(LayoutStack, 5);
    s.width = Pixels(40);
    s.height = Pixels(10);
};

// Each entry gives a name, the parent size, the children and their expected rectangles, then
// optionally the DPI factors and the border. The rectangles follow the order of the children,
// invisible ones included.
const LayoutCase kCases[] = {
    {"spread centres at a sixth, a half and five sixths; invisible children do not count",
     {300, 50},
     {{SpreadX}, {SpreadX}, {SpreadX}, {SpreadX, {7, 7}, 255, false}},
     {Box(40, 0, 20, 10), Box(140, 0, 20, 10), Box(240, 0, 20, 10), Box(0, 0, 7, 7)}},
    {"stacked widths share the client width after an integer division",
     {201, 50},
     {{[](LayoutSpec& s) {
          s.x = Mode(LayoutSpread);
          // A stacked width is an equal share less the margin: 201 / 2 is 100 in integers, and 100
          // - 5 = 95.
          s.width = Mode(LayoutStack, 5);
          s.height = Pixels(10);
      }},
      {[](LayoutSpec& s) {
          s.x = Mode(LayoutSpread);
          s.width = Mode(LayoutStack, 5);
          s.height = Pixels(10);
      }}},
     {Box(3, 0, 95, 10), Box(103, 0, 95, 10)}},
    {"keep aspect shrinks the height when the width is too small",
     {300, 300},
     {{[](LayoutSpec& s) {
         // A width of 100 at aspect 2 allows a height of 50, less than the 80 asked for, so the
         // height gives way.
         s.width = {LayoutPixels | LayoutKeepAspect, 0.0f, 100};
         s.height = {LayoutPixels | LayoutKeepAspect, 0.0f, 80};
         s.aspect = 2.0f;
     }}},
     {Box(0, 0, 100, 50)}},
    {"keep aspect narrows the width when there is room",
     {300, 300},
     {{[](LayoutSpec& s) {
         // A width of 200 at aspect 1.5 would need a height of 133, more than the 80 given, so
         // here the width gives way: 80 * 1.5 = 120.
         s.width = {LayoutPixels | LayoutKeepAspect, 0.0f, 200};
         s.height = {LayoutPixels | LayoutKeepAspect, 0.0f, 80};
         s.aspect = 1.5f;
     }}},
     {Box(0, 0, 120, 80)}},
    {"a right margin stretches an element with an x rule and moves one without",
     {300, 100},
     {{[](LayoutSpec& s) {
          // With both sides fixed the width is what remains: 300 - 20 - 10 = 270.
          s.x = Pixels(20);
          s.right = Pixels(10);
          s.height = Pixels(10);
      }},
      {[](LayoutSpec& s) {
           // Without an x rule the width stays 50 and the position follows from the right side:
           // 300 - 10 - 50 = 240.
           s.right = Pixels(10);
           s.width = Pixels(50);
           s.height = Pixels(10);
       },
       {50, 10}}},
     {Box(20, 0, 270, 10), Box(240, 0, 50, 10)}},
    {"percent position and size, and percent centred",
     {300, 200},
     {{[](LayoutSpec& s) {
          // Each percentage is of the parent's size on its own axis: 25% of 300 is 75 for x, and
          // 10% of 200 is 20 for y.
          s.x = Percent(25.0f);
          s.y = Percent(10.0f);
          s.width = Percent(50.0f);
          s.height = Percent(30.0f);
      }},
      {[](LayoutSpec& s) {
          // The percentage places the element's centre and not its left edge: 150 - 50 = 100
          // across. Down, half of the odd height 41 leaves a top of 80.
          s.x = {LayoutPercentCentred, 50.0f, 0};
          s.y = {LayoutPercentCentred, 50.0f, 0};
          s.width = Pixels(100);
          s.height = Pixels(41);
      }}},
     {Box(75, 20, 150, 60), Box(100, 80, 100, 41)}},
    {"right and bottom in percent end the element short of the far edges",
     {300, 200},
     {{[](LayoutSpec& s) {
         s.x = Pixels(30);
         s.y = Pixels(20);
         // The percentage is a margin from the far edge: 10% of 300 is 30, leaving 300 - 30 - 30 =
         // 240 for the width. Likewise 25% of 200 is 50, leaving 200 - 20 - 50 = 130 for the
         // height.
         s.right = Percent(10.0f);
         s.bottom = Percent(25.0f);
     }}},
     {Box(30, 20, 240, 130)}},
    {"stacking from the left advances by margin and width",
     {400, 50},
     {{StackedX(5, 50)}, {StackedX(5, 50)}, {StackedX(5, 50)}},
     {Box(5, 0, 50, 10), Box(60, 0, 50, 10), Box(115, 0, 50, 10)}},
    {"a stacked child at opacity 0 takes no room, at 128 half of it",
     {400, 50},
     {{StackedX(5, 50)}, {StackedX(5, 50), {}, 0}, {StackedX(5, 50)}, {StackedX(5, 50), {}, 128}, {StackedX(5, 50)}},
     {Box(5, 0, 50, 10), Box(60, 0, 50, 10), Box(60, 0, 50, 10), Box(115, 0, 50, 10), Box(142, 0, 50, 10)}},
    {"stacking from the right",
     {300, 50},
     {{StackedFromRight}, {StackedFromRight}},
     {Box(255, 0, 40, 10), Box(210, 0, 40, 10)}},
    {"a stacked bottom shares the height and follows a fading child's opacity",
     {100, 200},
     {{[](LayoutSpec& s) {
          // Two children share 200, so each has 100, and the margins 4 and 6 leave a height of 90.
          // The second starts at 4 + 90 + 6 + 4 = 104.
          s.width = Pixels(10);
          s.y = Mode(LayoutStack, 4);
          s.bottom = Mode(LayoutStack, 6);
      }},
      {[](LayoutSpec& s) {
           // Opacity 51 is a fifth of 255, so this child's height shrinks from 90 to 18 while its
           // top stays at 104.
           s.width = Pixels(10);
           s.y = Mode(LayoutStack, 4);
           s.bottom = Mode(LayoutStack, 6);
       },
       {},
       51}},
     {Box(0, 4, 10, 90), Box(0, 104, 10, 18)}},
    {"pixel values grow by the DPI factor of their axis",
     {400, 400},
     {{[](LayoutSpec& s) {
         // The factors are 1.5 across and 1.25 down, and results are rounded: x is 15, y is 12.5
         // and becomes 13, the width 49.5 becomes 50, and the height 41.25 becomes 41.
         s.x = Pixels(10);
         s.y = Pixels(10);
         s.width = Pixels(33);
         s.height = Pixels(33);
     }}},
     {Box(15, 13, 50, 41)},
     {1.5, 1.25}},
    {"rules are relative to the client area inside the border, and kept values stay put",
     {200, 100},
     {{[](LayoutSpec& s) {
          // The border takes 3 on the left, 4 on top, 4 on the right and 6 at the bottom, so x 0
          // lands at 3, y 0 at 4, and the width is 200 - 3 - 4 = 193. The second child has no
          // rules and stays at (0, 0), even though that lies on the border.
          s.x = Pixels(0);
          s.y = Pixels(0);
          s.right = Pixels(0);
          s.height = Pixels(10);
      }},
      {nullptr, {30, 30}}},
     {Box(3, 4, 193, 10), Box(0, 0, 30, 30)},
     {1.0, 1.0},
     Rect<int>(3.0, 4.0, 4.0, 6.0)},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayoutRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             // The index is used because the case names contain spaces and
                             // punctuation, which GoogleTest does not accept in test names. The
                             // readable name reaches a failure through SCOPED_TRACE.
                             return "Case" + std::to_string(info.index);
                         });

// A second pass starts from the sizes and positions the first one wrote. A rule that took its own
// result as input, such as an aspect or opacity applied twice, would drift here.
TEST(LayoutRules, ALayoutRepeatedChangesNothing) {
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Tree tree(c);
        std::vector<Rect<int>> first;
        // The rectangles are copied before the second pass, which writes to the same elements.
        for (UIWindows* child : tree.parent.Children())
            first.push_back(child->GetRect());
        LayoutChildren(tree.parent, c.dpi);
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(tree.parent.Child(i)->GetRect(), first[i]) << i;
    }
}

TEST(LayoutPresets, RowAndColumnShareTheClientArea) {
    UIWindows row;
    row.flags = ElementVisible;
    row.size = {300, 60};
    for (int i = 0; i < 3; ++i) {
        // The children are made visible before arranging, since invisible ones do not count when
        // the space is shared. The starting width of 40 is replaced by the shared one.
        row.AddChild(Block(0, 0, 40, 0))->flags = ElementVisible;
    }
    row.ArrangeChildrenInRow();
    // Width 300 / 3 - 5 = 95, centred in thirds of 300; 5 px from top and bottom.
    EXPECT_EQ(row.Child(0)->GetRect(), Box(3, 5, 95, 50));
    EXPECT_EQ(row.Child(1)->GetRect(), Box(103, 5, 95, 50));
    EXPECT_EQ(row.Child(2)->GetRect(), Box(203, 5, 95, 50));

    UIWindows column;
    column.flags = ElementVisible;
    column.size = {80, 200};
    for (int i = 0; i < 2; ++i) {
        column.AddChild(Block(0, 0, 0, 0))->flags = ElementVisible;
    }
    column.ArrangeChildrenInColumn();
    // Each child has 200 / 2 = 100 of the height, less 5 above and 5 below, and takes the full
    // width of 80.
    EXPECT_EQ(column.Child(0)->GetRect(), Box(0, 5, 80, 90));
    EXPECT_EQ(column.Child(1)->GetRect(), Box(0, 105, 80, 90));
}

TEST(ElementGeometry, SizesNeverFallBelowTheMinimum) {
    UIWindows element;
    element.SetMinSize({50, 40});
    EXPECT_EQ(element.size, Vector2<int>(50, 40));  // grew from (0, 0)
    // The limit works on each axis by itself: the width 30 is raised to 50, while the height 100
    // is kept.
    element.SetRect({1, 2}, {30, 100}, false);
    EXPECT_EQ(element.size, Vector2<int>(50, 100));
    element.SetSize({10, 10}, false);
    EXPECT_EQ(element.size, Vector2<int>(50, 40));
    // Raising a size to the minimum must not move the element from the place SetRect gave it.
    EXPECT_EQ(element.position, Vector2<int>(1, 2));
}

TEST(ElementGeometry, CentringRectanglesAndPositionInTheRoot) {
    UIWindows element;
    element.size = {11, 20};
    element.CenterAt({100, 50});
    EXPECT_EQ(element.position, Vector2<int>(95, 40));  // halves truncated
    EXPECT_EQ(element.GetRect(), Box(95, 40, 11, 20));

    UIWindows unset;
    // INT_MIN stands for a size not set yet. CenterAt then uses the point itself as the position,
    // where halving such a value would throw the element far away.
    unset.size = {INT_MIN, INT_MIN};
    unset.CenterAt({7, 9});
    EXPECT_EQ(unset.position, Vector2<int>(7, 9));
    // With inclusive edges, equal left and right mean a single pixel, which is what GetRect
    // returns for an unset size.
    Rect<int> point;
    point.left = point.right = 7;
    point.top = point.bottom = 9;
    EXPECT_EQ(unset.GetRect(), point);

    UIWindows outer;
    outer.position = {10, 20};
    UIWindows* middle = outer.AddChild(Block(3, 4, 50, 50));
    // The positions add up as 10 + 3 + 1 = 14 and 20 + 4 + 1 = 25.
    UIWindows* inner = middle->AddChild(Block(1, 1, 5, 5));
    // Without a root the chain adds up every position.
    EXPECT_EQ(inner->GetPositionInRoot(), Vector2<int>(14, 25));
}

struct MoveInsideCase {
    Rect<int> rect;
    Rect<int> expected;
};

// Box(90, 70, 20, 20) ends at 109 and 89, both 10 past the bounds' last pixels 99 and 79, so it
// moves back by 10 each way and keeps its size. The rectangle 150 wide cannot fit, so its left
// edge goes to 0 and its right edge is cut to 99.
TEST(ElementGeometry, MoveInsideShiftsIntoTheBounds) {
    const Rect<int> bounds = Box(0, 0, 100, 80);
    const MoveInsideCase cases[] = {
        {Box(10, 10, 20, 20), Box(10, 10, 20, 20)},                // already inside
        {Box(-5, -7, 20, 20), Box(0, 0, 20, 20)},                  // off the top left
        {Box(90, 70, 20, 20), Box(80, 60, 20, 20)},                // off the bottom right
        {Box(30, 10, 150, 20), Rect<int>(0.0, 10.0, 99.0, 29.0)},  // wider: left edge on the bounds
    };
    for (const MoveInsideCase& c : cases) {
        // MoveInside changes the rectangle in place, so each case works on a copy.
        Rect<int> r = c.rect;
        r.MoveInside(bounds);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(ElementGeometry, SizesScaleByTheDpiFactorsRounded) {
    // 10 * 1.25 = 12.5 becomes 13 and 15 * 1.5 = 22.5 becomes 23.
    EXPECT_EQ(Vector2<int>(10, 15) * Vector2<double>(1.25, 1.5), Vector2<int>(13, 23));
    EXPECT_EQ(Vector2<int>(-3, 3) * Vector2<double>(1.5, 1.5), Vector2<int>(-5, 5));  // half away from zero
}

// ---- Hit testing ----

// children: a (0,0 40x40), b (20,20 40x40) overlapping a, c invisible over everything; b holds
// d (5,5 10x10).
struct HitTree {
    // The tree owns its elements, and the raw pointers returned by AddChild stay valid as long as
    // root does. In root coordinates d covers 25 to 34 both ways, inside the overlap of a and b.
    HitTree() {
        root.flags = ElementVisible;
        root.size = {100, 100};
        auto ownedA = Block(0, 0, 40, 40);
        auto ownedB = Block(20, 20, 40, 40);
        auto ownedD = Block(5, 5, 10, 10);
        for (UIWindows* e : {ownedA.get(), ownedB.get(), ownedD.get()})
            e->flags = ElementVisible;
        a = root.AddChild(std::move(ownedA));
        b = root.AddChild(std::move(ownedB));
        c = root.AddChild(Block(0, 0, 100, 100));
        d = b->AddChild(std::move(ownedD));
    }
    UIWindows root;
    UIWindows* a;
    UIWindows* b;
    UIWindows* c;
    UIWindows* d;
};

TEST(HitTesting, FindsVisibleChildrenInOrder) {
    HitTree t;
    EXPECT_EQ(t.root.ChildAt({30, 30}, false), t.a);  // the earlier of two overlapping
    EXPECT_EQ(t.root.ChildAt({45, 45}, false), t.b);
    // The recursive search goes down into the first child that is hit and does not try its
    // siblings, so a wins although d, inside b, also covers this point.
    EXPECT_EQ(t.root.ChildAt({27, 27}, true), t.a);
    EXPECT_EQ(t.root.ChildAt({50, 50}, true), t.b);
    EXPECT_EQ(t.root.ChildAt({26, 26}, false), t.a);
    // The point is in the coordinates of the element asked, here b, not in those of the root.
    EXPECT_EQ(t.b->ChildAt({5, 5}, true), t.d);
    EXPECT_EQ(t.b->ChildAt({15, 15}, true), t.b);  // right and bottom edges are outside
    // Over no child: null, or the element itself when recursive.
    EXPECT_EQ(t.root.ChildAt({90, 90}, false), nullptr);
    EXPECT_EQ(t.root.ChildAt({90, 90}, true), &t.root);

    std::vector<UIWindows*> flat;
    t.root.ChildrenAt({30, 30}, false, flat);
    EXPECT_EQ(flat, (std::vector<UIWindows*>{t.a, t.b}));
    std::vector<UIWindows*> deep;
    // Unlike ChildAt, this collects every element under the point. Each branch lists the deeper
    // element before its parent, so d comes before b, and the element asked comes last; the flat
    // search above leaves it out.
    t.root.ChildrenAt({26, 26}, true, deep);
    EXPECT_EQ(deep, (std::vector<UIWindows*>{t.a, t.d, t.b, &t.root}));
}

TEST(HitTesting, MouseDispatchOffersTheEarlierChildFirstInItsOwnCoordinates) {
    UIWindows parent;
    parent.size = {100, 100};
    auto first = std::make_shared<ProbeElement::Log>();
    auto second = std::make_shared<ProbeElement::Log>();
    // The last argument says whether the probe takes the event. The first one declines, so the
    // same press is offered to both.
    auto* declining = parent.AddChild(ProbeAt(10, 10, 50, 50, first, false));
    auto* taking = parent.AddChild(ProbeAt(20, 20, 50, 50, second, true));
    declining->flags = taking->flags = ElementVisible;

    EXPECT_EQ(parent.OnLButtonDown({30, 35}), 0);
    // Each probe sees the point less its own position: 30 - 10 = 20 and 35 - 10 = 25 here, then
    // (10, 15) for the one at (20, 20).
    EXPECT_EQ(first->points, std::vector<Vector2<int>>{Vector2<int>(20, 25)});
    EXPECT_EQ(second->points, std::vector<Vector2<int>>{Vector2<int>(10, 15)});

    declining->takes = true;
    EXPECT_EQ(parent.OnRButton({30, 35}), 0);
    EXPECT_EQ(second->points.size(), 1u);  // taken by the first
    // Both probes end before (95, 95), so nothing handles the move and the parent says so.
    EXPECT_EQ(parent.OnMouseMove({95, 95}), EventNotHandled);
}

class CommandElement : public UIWindows {
public:
    explicit CommandElement(int id) : commandId(id) {}
    int commandId;
};

// Adds nothing but a distinct type, so that a search by class can tell it from its base when the
// command id is the same.
class OtherCommandElement : public CommandElement {
public:
    using CommandElement::CommandElement;
};

TEST(HitTesting, FindChildSearchesDepthFirstByClassAndCommandId) {
    UIWindows top;
    auto* panel = top.AddChild(std::make_unique<UIWindows>());
    auto* deep = panel->AddChild(std::make_unique<CommandElement>(5));
    auto* other = top.AddChild(std::make_unique<OtherCommandElement>(5));
    auto* later = top.AddChild(std::make_unique<CommandElement>(6));
    EXPECT_EQ(top.FindChild<CommandElement>(5), deep);  // pre-order: the panel's child comes first
    // The element found above has the same id but is of the base class, so this search must pass
    // over it.
    EXPECT_EQ(top.FindChild<OtherCommandElement>(5), other);
    EXPECT_EQ(top.FindChild<CommandElement>(6), later);
    EXPECT_EQ(top.FindChild<CommandElement>(7), nullptr);
}

TEST(ElementTree, DeletingAnElementDeletesItsChildrenAndLeavesItsParent) {
    UIWindows top;
    auto log = std::make_shared<ProbeElement::Log>();
    auto ownedPanel = Block(0, 0, 10, 10);
    // The log is shared with the probe, so it can still be read after the probe is destroyed along
    // with the panel.
    ownedPanel->AddChild(ProbeAt(0, 0, 5, 5, log))->flags = ElementVisible;
    ownedPanel->flags = ElementVisible;
    UIWindows* panel = top.AddChild(std::move(ownedPanel));
    // The panel leaves the tree and is deleted here, so the pointer must not be used afterwards;
    // the checks read the parent and the log instead.
    panel->Destroy();
    EXPECT_TRUE(top.ChildCount() == 0);
    EXPECT_TRUE(log->destroyed);
    EXPECT_EQ(log->hides, 1);  // hidden before deletion
}

TEST(ElementTree, WithoutARootShowHideAndFadeApplyAtOnce) {
    UIWindows parent;
    UIWindows* child = parent.AddChild(Block(0, 0, 10, 10));
    // Fading a child that was never shown also shows it. With no root the end value is set at once
    // and no timer is left running.
    child->FadeTo(120);
    EXPECT_TRUE(child->IsShown());
    EXPECT_EQ(child->currentOpacity, 120);
    EXPECT_EQ(child->fadeTimer, 0);
    // Reaching opacity 0 hides the element as well, and sets up the shown opacity checked below.
    child->FadeTo(0);
    EXPECT_FALSE(child->IsShown());
    child->Show(ShowFromTransparent);
    EXPECT_EQ(child->currentOpacity, 0);
    EXPECT_EQ(child->shownOpacity, 0);  // fading to 0 at once made 0 the shown opacity
    // FadeIn goes to 255 even though the shown opacity is 0 at this point; a fade back to that
    // value would leave the element invisible.
    child->FadeIn();
    EXPECT_TRUE(child->IsShown());
    EXPECT_EQ(child->currentOpacity, 255);
}

}  // namespace
