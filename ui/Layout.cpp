/*
 * Turns the layout rules of a parent's shown children into rectangles, with the same helpers for
 * both axes. A first pass counts the children that share each axis, because the second divides the
 * client extent by that count. The second pass gives each child its lengths, then its position and
 * margins, and ends in SetRect. The runs and spread counters carry over from child to child, so
 * the order of Children() decides who is placed first.
 */
#include "ui/Layout.h"

#include "core/Rounding.h"
#include "ui/UIWindows.h"

namespace {

// One axis of the layout: x, right and width, or y, bottom and height.
struct Axis {
    const LayoutRule& start;
    const LayoutRule& end;
    const LayoutRule& extent;
    int client;     // the parent's client extent
    int shared;     // siblings spread or stacked on this axis
    double factor;  // DPI factor
    // Only heights derived from a stacked bottom follow a fading child's opacity.
    bool endStackFollowsOpacity;

    int Pixels(const LayoutRule& rule) const { return RoundToInt(rule.pixels * factor); }
    int Percent(float percent) const { return RoundToInt(static_cast<float>(client) * percent / 100.0f); }
};

// The position of a child along an axis, with the running values of its stack.
struct Placement {
    int pos;
    int length;
};

// Room already taken from the start edge, and the point where the room taken from the far edge
// begins.
struct Run {
    int fromStart = 0;  // runLeft / runTop
    int limit;          // rightLimit / bottomLimit
};

bool SharesAxis(const LayoutRule& start, const LayoutRule& end) {
    return ((start.mode | end.mode) & (LayoutSpread | LayoutStack)) != 0;
}

int ScaleByOpacity(int value, uint8_t opacity) {
    return opacity == 255 ? value : value * opacity / 255;
}

// The first rule that matches wins: pixels, percent, stacked extent, stacked end. Without one the
// current length stays.
int LengthFromRules(const Axis& a, int current, uint8_t opacity) {
    if (a.extent.mode & LayoutPixels)
        return a.Pixels(a.extent);
    if (a.extent.mode & LayoutPercent)
        return a.Percent(a.extent.percent);
    if ((a.extent.mode & LayoutStack) && a.shared > 0)
        return RoundToInt(a.client / a.shared - a.extent.pixels * a.factor);
    if ((a.end.mode & LayoutStack) && a.shared > 0) {
        int startMargin = (a.start.mode & LayoutStack) ? a.start.pixels : 0;
        // With 600 pixels, 3 sharing children, margins of 10 and 10 and a factor of 1.5 this is
        // 200 - 30 = 170.
        int length = RoundToInt(a.client / a.shared - (a.end.pixels + startMargin) * a.factor);
        return a.endStackFollowsOpacity ? ScaleByOpacity(length, opacity) : length;
    }
    return current;
}

// Sets spread when the child is spread on this axis.
int PositionFromRules(const Axis& a, int current, int length, int index, bool& spread) {
    spread = false;
    if (a.start.mode & LayoutPixels)
        return a.Pixels(a.start);
    if (a.start.mode & LayoutPercent)
        return a.Percent(a.start.percent);
    if (a.start.mode & LayoutPercentCentred)
        return RoundToInt(static_cast<float>(a.client) * a.start.percent / 100.0f - length / 2);
    if (a.start.mode & LayoutSpread) {
        spread = true;
        // Centres the child in its slot: 900 pixels shared by 3 put the centres at 150, 450 and
        // 750. shared is at least 1 here, as a spread child is itself counted.
        return (2 * index + 1) * a.client / (2 * a.shared) - length / 2;
    }
    return current;
}

void StackAndEndMargin(const Axis& a, Placement& p, Run& run, uint8_t opacity) {
    if (a.start.mode & LayoutStack) {
        p.pos = a.Pixels(a.start) + run.fromStart;
        if (opacity != 0) {
            int advance = a.Pixels(a.start) + p.length;
            if (a.extent.mode & LayoutStack)
                advance += a.Pixels(a.extent);
            if (a.end.mode & LayoutStack)
                advance += a.Pixels(a.end);
            // A fading child gives up its room gradually: an advance of 110 at opacity 128 moves
            // the next child by 55.
            run.fromStart += ScaleByOpacity(advance, opacity);
        }
    } else if (a.end.mode & LayoutStack) {
        // Stacks from the far edge inwards, so earlier children lie nearer the right or bottom.
        p.pos = run.limit - a.Pixels(a.end) - p.length;
        run.limit -= a.Pixels(a.end) + p.length;
    }
    if (a.end.mode & LayoutPixels) {
        // With a start rule the child stretches to the margin: client 500, pos 20 and margin 30
        // give length 450. Without one it keeps its length and moves.
        if (a.start.mode != 0)
            p.length = a.client - a.Pixels(a.end) - p.pos;
        else
            p.pos = a.client - a.Pixels(a.end) - p.length;
    }
}

void EndPercent(const Axis& a, Placement& p) {
    // The percentage is measured from the far edge: a client of 400 at 25 % ends the child at 300,
    // so pos 50 gives length 250.
    if (a.end.mode & LayoutPercent)
        p.length = RoundToInt((100.0f - a.end.percent) * static_cast<float>(a.client) / 100.0f) - p.pos;
}

void KeepAspect(const LayoutSpec& spec, int& w, int& h) {
    if (!((spec.width.mode & LayoutKeepAspect) && (spec.height.mode & LayoutKeepAspect)))
        return;
    float wide = static_cast<float>(h) * spec.aspect;
    // Shrinks the side that is too long: with aspect 2, 300 x 100 becomes 200 x 100, and 150 x 100
    // becomes 150 x 75.
    if (static_cast<int>(wide) > w)
        h = RoundToInt(static_cast<float>(w) / spec.aspect);
    else
        w = RoundToInt(wide);
}

}  // namespace

void LayoutChildren(UIWindows& parent, const Vector2<double>& dpiScale) {
    Vector2<int> client = parent.GetClientSize();
    Vector2<int> origin = parent.GetClientOrigin();

    int sharedX = 0;
    int sharedY = 0;
    for (UIWindows* child : parent.Children()) {
        if (!child->IsShown())
            continue;
        sharedX += SharesAxis(child->layout.x, child->layout.right) ? 1 : 0;
        sharedY += SharesAxis(child->layout.y, child->layout.bottom) ? 1 : 0;
    }

    Run runX{0, client.x};
    Run runY{0, client.y};
    int spreadX = 0;
    int spreadY = 0;
    for (UIWindows* child : parent.Children()) {
        if (!child->IsShown())
            continue;
        const LayoutSpec& spec = child->layout;
        const uint8_t opacity = child->currentOpacity;
        Axis ax{spec.x, spec.right, spec.width, client.x, sharedX, dpiScale.x, false};
        Axis ay{spec.y, spec.bottom, spec.height, client.y, sharedY, dpiScale.y, true};

        // Kept values are taken in client coordinates, so a child without rules stays put.
        Placement px{child->position.x - origin.x, child->size.x};
        Placement py{child->position.y - origin.y, child->size.y};
        // Lengths come before positions, because centring and stacking from the far edge need
        // them.
        py.length = LengthFromRules(ay, py.length, opacity);
        px.length = LengthFromRules(ax, px.length, opacity);
        KeepAspect(spec, px.length, py.length);

        bool spreadOnX = false;
        bool spreadOnY = false;
        px.pos = PositionFromRules(ax, px.pos, px.length, spreadX, spreadOnX);
        py.pos = PositionFromRules(ay, py.pos, py.length, spreadY, spreadOnY);
        StackAndEndMargin(ax, px, runX, opacity);
        StackAndEndMargin(ay, py, runY, opacity);
        EndPercent(ax, px);
        EndPercent(ay, py);

        child->SetRect({origin.x + px.pos, origin.y + py.pos}, {px.length, py.length}, true);
        spreadX += spreadOnX ? 1 : 0;
        spreadY += spreadOnY ? 1 : 0;
    }
}
