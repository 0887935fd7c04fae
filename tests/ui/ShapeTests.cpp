// The passive shapes, placed in an element tree and drawn for real by Direct2D into an image:
// where each figure lands inside its element's rectangle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CanvasSupport.h"
#include "ui/UIWindows.h"
#include "ui/UIWindowsShapes.h"

using namespace canvastest;

namespace {

// Draws shape as the only child of a canvas-sized parent, at (x, y) with size w x h; the points
// given to the checks are relative to the shape's own top-left corner.
class PlacedShape {
public:
    PlacedShape(std::unique_ptr<UIWindows> shape, int x, int y, int w, int h) : x_(x), y_(y) {
        parent_.size = {kCanvas, kCanvas};
        shape->position = {x, y};
        shape->size = {w, h};
        shape->Show(0);  // no root: visible at once, fully opaque
        parent_.AddChild(std::move(shape));
        Canvas canvas(kCanvas, kCanvas);
        parent_.DrawTree(canvas.context, Rect<int>(0, 0, kCanvas - 1, kCanvas - 1));
        pixels_ = canvas.Finish();
    }

    Color32i At(const Vector2<int>& p) const { return pixels_.At(x_ + p.x, y_ + p.y); }
    const PixelGrid& Pixels() const { return pixels_; }

    static constexpr int kCanvas = 64;

private:
    UIWindows parent_;
    int x_;
    int y_;
    PixelGrid pixels_;
};

struct ShapeCase {
    const char* name;
    std::function<std::unique_ptr<UIWindows>()> make;
    Vector2<int> size;
    std::vector<Vector2<int>> inked;
    std::vector<Vector2<int>> clear;
};

std::unique_ptr<UIWindowsLine> Line(double width, bool antiDiagonal) {
    auto line = std::make_unique<UIWindowsLine>(kBlue, width);
    line->antiDiagonal = antiDiagonal;
    return line;
}

std::unique_ptr<UIWindowsEllipse> Ellipse(double angle, double outline) {
    auto ellipse = std::make_unique<UIWindowsEllipse>();
    ellipse->angle = angle;
    ellipse->outlineWidth = outline;
    ellipse->shapeColor = kBlue;
    return ellipse;
}

void ExpectShape(const ShapeCase& shape) {
    SCOPED_TRACE(shape.name);
    PlacedShape placed(shape.make(), 10, 8, shape.size.x, shape.size.y);
    for (const Vector2<int>& p : shape.inked)
        EXPECT_EQ(placed.At(p), kBlue) << "inked at " << p.x << "," << p.y;
    for (const Vector2<int>& p : shape.clear)
        EXPECT_EQ(placed.At(p), kClear) << "clear at " << p.x << "," << p.y;
}

TEST(Shapes, LinesRunCornerToCornerOrAlongAOnePixelRow) {
    const ShapeCase cases[] = {
        // From the top-left to the bottom-right corner.
        {"diagonal", [] { return Line(3.0, false); }, {30, 30}, {{5, 5}, {15, 15}, {25, 25}}, {{25, 3}, {3, 25}}},
        // From the top-right to the bottom-left corner.
        {"anti-diagonal", [] { return Line(3.0, true); }, {30, 30}, {{25, 3}, {15, 14}, {3, 25}}, {{5, 5}, {25, 25}}},
        // One pixel high: a horizontal line along the element's row, from its left to its right edge.
        {"one pixel high",
         [] { return Line(2.0, false); },
         {30, 1},
         {{0, 0}, {15, -1}, {15, 0}, {28, 0}},
         {{-2, 0}, {15, 1}, {15, -2}, {31, 0}}},
        // Thinner than a pixel: the whole row in the line's colour, not a faint smear over two.
        {"hairline",
         [] { return Line(0.5, false); },
         {30, 1},
         {{0, 0}, {15, 0}, {29, 0}},
         {{15, -1}, {15, 1}, {31, 0}}},
    };
    for (const ShapeCase& shape : cases)
        ExpectShape(shape);
}

TEST(Shapes, EllipsesFillTheElementTurnedAboutItsCentreOrOutlined) {
    const ShapeCase cases[] = {
        {"filled",
         [] { return Ellipse(0.0, 0.0); },
         {40, 20},
         {{20, 10}, {1, 9}, {38, 10}, {20, 1}},
         {{20, -2}, {2, 2}, {37, 17}}},
        // Turned a quarter about the centre (20, 10): 20 wide and 40 high.
        {"turned", [] { return Ellipse(90.0, 0.0); }, {40, 20}, {{20, 10}, {20, -8}, {20, 28}}, {{1, 9}, {38, 10}}},
        {"outlined",
         [] { return Ellipse(0.0, 3.0); },
         {40, 20},
         {{20, 0}, {20, 19}, {0, 10}},
         {{20, 10}, {10, 10}, {20, -3}}},
    };
    for (const ShapeCase& shape : cases)
        ExpectShape(shape);
}

std::unique_ptr<UIWindowsArrow> Arrow(int direction) {
    auto arrow = std::make_unique<UIWindowsArrow>();
    arrow->direction = direction;
    arrow->fillColor = kBlue;
    return arrow;
}

// 40 x 40 arrows: a head as wide (or high) as the element from its middle to the edge it points
// at, and a shaft half as wide (or high) from the middle to the opposite edge.
TEST(Shapes, ArrowsPointTheirHeadAndShaftTheWayTheirDirectionSays) {
    const ShapeCase cases[] = {
        {"up", [] { return Arrow(0); }, {40, 40}, {{20, 5}, {3, 18}, {20, 35}}, {{5, 5}, {3, 30}, {36, 30}, {7, 37}}},
        {"down", [] { return Arrow(1); }, {40, 40}, {{20, 35}, {3, 20}, {20, 5}}, {{5, 35}, {3, 5}, {36, 5}}},
        {"left", [] { return Arrow(2); }, {40, 40}, {{5, 19}, {18, 3}, {35, 19}}, {{5, 5}, {35, 3}, {35, 36}}},
        {"right", [] { return Arrow(3); }, {40, 40}, {{35, 19}, {21, 3}, {5, 19}}, {{35, 5}, {5, 3}, {5, 36}}},
        // Down, with a shaft that narrows towards its far end: 10 wide there instead of 20.
        {"down, narrowing shaft", [] { return Arrow(4); }, {40, 40}, {{20, 35}, {20, 2}}, {{12, 2}, {27, 2}}},
        // Up, with a shaft that widens towards its far end: 30 wide there instead of 20.
        {"up, widening shaft", [] { return Arrow(5); }, {40, 40}, {{20, 5}, {7, 37}, {32, 37}}, {{3, 37}, {37, 37}}},
    };
    for (const ShapeCase& shape : cases)
        ExpectShape(shape);
}

TEST(Shapes, AnArrowWithAnUnknownDirectionDrawsNothing) {
    for (int direction : {-1, 6, 100}) {
        SCOPED_TRACE(direction);
        PlacedShape placed(Arrow(direction), 10, 8, 40, 40);
        EXPECT_EQ(placed.Pixels().Bounds([](const Color32i& c) { return c.a != 0; }).right, -1);
    }
}

}  // namespace
