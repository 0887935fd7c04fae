// The busy ring: its picture at a known moment of the animation, drawn into an image, and its
// repaint timer in a real root window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "CanvasSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "core/Time.h"
#include "ui/UIWindowsProgressIndicator.h"

using namespace canvastest;
using namespace treetest;

namespace {

constexpr int kDots = 12;

// The indicator's picture in a canvas of its size, drawn as if it had been shown elapsedMs ago.
PixelGrid DrawAt(int size, int elapsedMs) {
    ScopedTestClock clock;
    UIWindowsProgressIndicator indicator;
    Canvas canvas(size, size);
    indicator.startTime = clock.Now() + (-elapsedMs);
    indicator.Draw(canvas.context, Rect<int>(0, 0, size - 1, size - 1));
    return canvas.Finish();
}

// Dot i of a ring of that radius around centre: dot 0 at the top, the others clockwise.
Vector2<int> DotCentre(const Vector2<int>& centre, double radius, int i) {
    const double a = i * 30.0 * 3.14159265 / 180.0;
    return {centre.x + static_cast<int>(std::lround(std::sin(a) * radius)),
            centre.y + static_cast<int>(std::lround(-std::cos(a) * radius))};
}

TEST(ProgressIndicatorPicture, TwelveGreyDotsFadeFromTheBrightestOneClockwise) {
    // 200 px: dots of scale 20 on a ring of radius 100 - 20. 150 ms in, dot 2 is the brightest
    // (it stays so from 115 to 195 ms), and each dot after it clockwise is darker.
    PixelGrid pixels = DrawAt(200, 150);
    std::vector<int> greys;
    for (int i = 0; i < kDots; ++i) {
        const Vector2<int> dot = DotCentre({100, 100}, 80.0, (2 + i) % kDots);
        const Color32i c = pixels.At(dot.x, dot.y);
        EXPECT_EQ(c.a, 255) << "dot " << (2 + i) % kDots;
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << "dot " << (2 + i) % kDots;
        greys.push_back(c.r);
    }
    EXPECT_NEAR(greys.front(), 244, 8);  // k = 95: 95 x 205 / 100 + 50
    EXPECT_NEAR(greys.back(), 56, 8);    // dot 1, k = 3
    for (size_t i = 1; i < greys.size(); ++i)
        EXPECT_LT(greys[i], greys[i - 1]) << "after dot " << (1 + i) % kDots;
    EXPECT_EQ(pixels.At(100, 100), kClear);  // the middle of the ring
}

TEST(ProgressIndicatorPicture, TheBrightestDotMovesOnePlaceClockwiseEvery80Ms) {
    // At phase p the brightest dot is the one with the largest (p + 96 - 8i) mod 100.
    const struct {
        int elapsedMs;
        int brightest;
    } moments[] = {{10, 0}, {75, 1}, {155, 2}, {235, 3}, {875, 11}, {1010, 0}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.elapsedMs);
        PixelGrid pixels = DrawAt(200, moment.elapsedMs);
        int brightest = -1;
        int best = -1;
        for (int i = 0; i < kDots; ++i) {
            const Vector2<int> dot = DotCentre({100, 100}, 80.0, i);
            if (pixels.At(dot.x, dot.y).r > best) {
                best = pixels.At(dot.x, dot.y).r;
                brightest = i;
            }
        }
        EXPECT_EQ(brightest, moment.brightest);
    }
}

struct ScaleCase {
    const char* name;
    int size;
    // Dot 0 (top) of the ring at 15 ms, when it is the largest: where it covers and where not.
    std::vector<Vector2<int>> inked;
    std::vector<Vector2<int>> clear;
};

TEST(ProgressIndicatorPicture, DotScaleStaysBetweenFiveAndThirty) {
    const ScaleCase cases[] = {
        // 20 px: scale 5 (not 2), ring radius 10 - 5 = 5: dots 0 and 6 at (10, 5) and (10, 15).
        {"small", 20, {{10, 5}, {10, 15}}, {}},
        // 600 px: scale 30 (not 60), ring radius 300 - 30: dot 0 at (300, 30), about 44 px wide;
        // dot 3 at (570, 300), about 37 px wide.
        {"large", 600, {{300, 12}, {300, 48}, {585, 300}}, {{300, 4}, {300, 56}, {592, 300}}},
    };
    for (const ScaleCase& scale : cases) {
        SCOPED_TRACE(scale.name);
        PixelGrid pixels = DrawAt(scale.size, 15);
        for (const Vector2<int>& p : scale.inked)
            EXPECT_GE(pixels.At(p.x, p.y).a, 250) << p.x << "," << p.y;
        for (const Vector2<int>& p : scale.clear)
            EXPECT_EQ(pixels.At(p.x, p.y), kClear) << p.x << "," << p.y;
    }
}

// Counts its paints (on the GUI thread).
class CountingIndicator : public UIWindowsProgressIndicator {
public:
    void Draw(RenderContext* context, const Rect<int>& rect) override {
        ++draws;
        UIWindowsProgressIndicator::Draw(context, rect);
    }
    std::atomic<int> draws{0};
};

class ProgressIndicatorInWindow : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1910, 1070);  // the X pointer over the window would send it messages
        indicator = root.AddChild(std::make_unique<CountingIndicator>());
        indicator->position = {10, 10};
        indicator->size = {60, 60};
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    bool TimerRuns() {
        bool runs = false;
        OnGui([&] { runs = indicator->timerId != 0 && root.timerRecords.IsRunning(indicator->timerId); });
        return runs;
    }

    TestRoot root{820, 600, 80, 80};
    CountingIndicator* indicator = nullptr;
};

TEST_F(ProgressIndicatorInWindow, ShownItRepaintsOnItsTimerHiddenItStops) {
    EXPECT_FALSE(TimerRuns());
    indicator->Show(0);
    ASSERT_TRUE(TimerRuns());
    OnGui([&] { EXPECT_EQ(indicator->currentOpacity, 160); });
    const int atShow = indicator->draws;
    EXPECT_TRUE(WaitUntil([&] { return indicator->draws >= atShow + 5; }));

    int id = 0;
    OnGui([&] { id = indicator->timerId; });
    indicator->Hide();
    OnGui([&] {
        EXPECT_EQ(indicator->timerId, 0);
        EXPECT_FALSE(root.timerRecords.IsRunning(id));
    });
}

TEST_F(ProgressIndicatorInWindow, ShownAgainItStartsOverFromTheFirstPicture) {
    indicator->Show(0);
    OnGui([&] { indicator->startTime = Time(0); });  // as if shown long ago
    indicator->Hide();
    ScopedTestClock clock;
    indicator->Show(0);
    OnGui([&] { EXPECT_EQ(indicator->startTime, clock.Now()); });
    EXPECT_TRUE(TimerRuns());
}

TEST_F(ProgressIndicatorInWindow, AHiddenWindowStopsTheAnimationAndShowingItResumes) {
    indicator->Show(0);
    ASSERT_TRUE(TimerRuns());
    root.Hide();
    EXPECT_TRUE(WaitUntil([&] { return !TimerRuns(); }));
    root.Show(ShowDefaultMode);
    EXPECT_TRUE(WaitUntil([&] { return TimerRuns(); }));
}

TEST_F(ProgressIndicatorInWindow, AFadeStepsOnTheSameTimerAsTheAnimation) {
    // Fades and the animation both ask for 20 ms and so share one root timer.
    indicator->FadeTo(160);
    ASSERT_TRUE(WaitUntil([&] {
        bool done = false;
        OnGui([&] { done = indicator->currentOpacity == 160 && indicator->fadeTimer == 0; });
        return done;
    }));
    EXPECT_TRUE(TimerRuns());
    const int afterFade = indicator->draws;
    EXPECT_TRUE(WaitUntil([&] { return indicator->draws >= afterFade + 5; }));

    indicator->FadeTo(0);
    EXPECT_TRUE(WaitUntil([&] { return !indicator->IsShown(); }));
    EXPECT_FALSE(TimerRuns());
}

}  // namespace
