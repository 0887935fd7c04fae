// The slider: its value grid (clicks and dwells snap to ticks, "-" and "+" move by half a tick
// interval on a grid laid from the minimum, as stored settings expect), the degenerate tracks and
// ranges that must not divide by zero, its layout, where its thumb is drawn, and the slider in a
// real window operated by mouse and by gaze.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "CanvasSupport.h"
#include "ControlSupport.h"
#include "ScreenGrab.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsSlider.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

// The track of a slider 460 pixels wide and 60 high without a label: from 76 to 383.
SliderScale Track(int min, int max, int divisions, int trackStart = 1, int trackEnd = 301) {
    SliderScale scale;
    scale.min = min;
    scale.max = max;
    scale.trackStart = trackStart;
    scale.trackEnd = trackEnd;
    scale.divisions = divisions;
    return scale;
}

struct SnapCase {
    const char* name;
    SliderScale scale;
    int x;
    int expected;
};

// On a 300-pixel track with 4 divisions a division counts (292 / 4) - 3 = 70 pixels from
// trackStart + 1, while the ticks are drawn 72 pixels apart: the grid stored values follow.
TEST(SliderScaleGrid, AClickOrADwellSnapsToTheTickGridTheSettingsWereStoredWith) {
    const SnapCase cases[] = {
        {"the left end", Track(0, 100, 4), 1, 0},
        {"just before half a division", Track(0, 100, 4), 36, 0},
        {"half a division rounds up", Track(0, 100, 4), 37, 25},
        {"the drawn second tick", Track(0, 100, 4), 79, 25},
        {"one and a half divisions", Track(0, 100, 4), 107, 50},
        {"the drawn last tick", Track(0, 100, 4), 295, 100},
        {"the right end", Track(0, 100, 4), 301, 100},
        {"a value step that does not divide evenly", Track(0, 10, 4), 79, 2},
        {"three ticks of an uneven step", Track(0, 10, 4), 223, 7},
        {"a negative range", Track(-50, 50, 4), 79, -25},
        // With 8 divisions of 33 pixels the drawn ticks drift: the seventh already gives the maximum.
        {"eight divisions: the drawn seventh tick", Track(0, 80, 8), 259, 80},
        {"eight divisions: past the last tick is clamped", Track(0, 80, 8), 301, 80},
        // No room per division: the nearer end, no division by zero or a negative step.
        {"no room per division, left half", Track(0, 100, 1, 1, 11), 5, 0},
        {"no room per division, right half", Track(0, 100, 1, 1, 11), 7, 100},
        {"many divisions on a short track", Track(0, 100, 40, 1, 101), 60, 100},
        {"an empty track", Track(0, 100, 4, 5, 5), 5, 0},
        {"no divisions counts as one", Track(0, 100, 0), 200, 100},
        {"minimum equals maximum", Track(7, 7, 4), 150, 7},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(c.scale.SnappedValue(c.x), c.expected) << c.name;
}

TEST(SliderScaleGrid, ADraggedThumbFollowsThePointerWithItsMiddle) {
    const SnapCase cases[] = {
        {"the middle at the track's start", Track(0, 100, 4), 7, 0},
        {"half way: 144 of 288 pixels", Track(0, 100, 4), 151, 50},
        {"integer division truncates", Track(0, 100, 4), 150, 49},
        {"the far end", Track(0, 100, 4), 295, 100},
        {"left of the track is clamped", Track(0, 100, 4), -40, 0},
        {"right of the track is clamped", Track(0, 100, 4), 400, 100},
        {"a large range does not overflow", Track(0, 2000000000, 4), 151, 1000000000},
        // A track no longer than the thumb leaves it no room: the nearer end.
        {"no room for the thumb, left", Track(0, 100, 1, 1, 13), 3, 0},
        {"no room for the thumb, right", Track(0, 100, 1, 1, 13), 11, 100},
        {"minimum equals maximum", Track(7, 7, 4), 150, 7},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(c.scale.DraggedValue(c.x), c.expected) << c.name;
}

struct StepCase {
    const char* name;
    int min, max, divisions, step;
    int value;
    int down, up;
};

TEST(SliderScaleGrid, MinusAndPlusMoveOnTheirGridAndStopAtTheLimits) {
    const StepCase cases[] = {
        // Half an interval of 12.5 on a grid laid from the minimum, rounded half away from zero.
        {"at the minimum", 0, 100, 4, 0, 0, 0, 13},
        {"one grid point up", 0, 100, 4, 0, 13, 0, 25},
        {"the middle", 0, 100, 4, 0, 50, 38, 63},
        {"off the grid", 0, 100, 4, 0, 40, 25, 50},
        {"one below the maximum", 0, 100, 4, 0, 88, 75, 100},
        {"at the maximum", 0, 100, 4, 0, 100, 88, 100},
        {"a range away from zero", 100, 3000, 8, 0, 100, 100, 281},
        // A half interval under one unit rounds back to where it started: one unit instead.
        {"a narrow range at its minimum", 0, 10, 8, 0, 0, 0, 1},
        {"a narrow range in the middle", 0, 10, 8, 0, 3, 2, 4},
        {"a narrow range at its maximum", 0, 10, 8, 0, 10, 9, 10},
        {"minimum equals maximum", 5, 5, 4, 0, 5, 5, 5},
        // A fixed step: the next multiple below or above.
        {"step 1", 0, 100, 4, 1, 50, 49, 51},
        {"step 5 off its grid", 0, 100, 4, 5, 12, 10, 15},
        {"step 5 on its grid", 0, 100, 4, 5, 10, 5, 15},
        {"step 5 at the minimum", 0, 100, 4, 5, 0, 0, 5},
        {"step 5 at the maximum", 0, 100, 4, 5, 100, 95, 100},
        {"step 5 below zero", -20, 20, 4, 5, -7, -10, -5},
        {"step 5 at a negative multiple", -20, 20, 4, 5, -10, -15, -5},
    };
    for (const StepCase& c : cases) {
        SliderScale scale = Track(c.min, c.max, c.divisions);
        EXPECT_EQ(scale.StepDown(c.value, c.step), c.down) << c.name;
        EXPECT_EQ(scale.StepUp(c.value, c.step), c.up) << c.name;
    }
}

TEST(SliderScaleGrid, TheButtonsWalkTheWholeRangeInBothDirections) {
    struct Range {
        int min, max, divisions;
    };
    // From one end to the other: every press moves, and the walk ends at the other limit.
    for (const Range& r : {Range{0, 100, 4}, Range{0, 10, 8}, Range{20, 70, 13}, Range{-3, 250, 20}, Range{0, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << " in " << r.divisions);
        SliderScale scale = Track(r.min, r.max, r.divisions);
        int value = r.min;
        for (int presses = 0; value < r.max && presses <= r.max - r.min; ++presses) {
            const int next = scale.StepUp(value, 0);
            ASSERT_GT(next, value);
            value = next;
        }
        EXPECT_EQ(value, r.max);
        for (int presses = 0; value > r.min && presses <= r.max - r.min; ++presses) {
            const int next = scale.StepDown(value, 0);
            ASSERT_LT(next, value);
            value = next;
        }
        EXPECT_EQ(value, r.min);
    }
}

TEST(SliderScaleGrid, ATickIntervalComesAboutEverySeventyFivePixels) {
    struct Case {
        int length;
        double dpi;
        int expected;
    };
    const Case cases[] = {
        {300, 1.0, 4}, {374, 1.0, 4}, {375, 1.0, 6}, {150, 1.0, 2},
        {74, 1.0, 1},  {0, 1.0, 1},   {-20, 1.0, 1}, {300, 1.5, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderDivisions(c.length, c.dpi), c.expected) << c.length << " at " << c.dpi;
}

// ---- Layout ----

struct SliderLayoutCase {
    const char* name;
    const wchar_t* label;
    bool buttons;
    int trackStart, trackEnd, divisions;
};

TEST(SliderLayout, TheTrackLiesBetweenTheButtonsAndRightOfTheLabel) {
    const SliderLayoutCase cases[] = {
        // 460 x 60: the buttons are 50 pixels square, 25 from the track.
        {"no label", L"", true, 1 + 50 + 25, 460 - 2 - 25 - 50, 4},
        {"a label takes the left third", L"Dwell time", true, 460 / 3 + 1 + 75, 383, 2},
        {"without buttons", L"", false, 1, 458, 6},
    };
    for (const SliderLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsSlider slider;
        slider.label = LocalizedText(c.label);
        if (!c.buttons) {
            slider.minusButton->Hide();
            slider.plusButton->Hide();
        }
        slider.SetSize({460, 60}, false);
        EXPECT_EQ(slider.trackStart, c.trackStart);
        EXPECT_EQ(slider.trackEnd, c.trackEnd);
        EXPECT_EQ(slider.divisions, c.divisions);
        if (c.buttons) {
            EXPECT_EQ(slider.minusButton->GetRect(), Inclusive(c.trackStart - 75, 5, c.trackStart - 26, 54));
            EXPECT_EQ(slider.plusButton->GetRect(), Inclusive(c.trackEnd + 25, 5, c.trackEnd + 74, 54));
        }
    }
}

TEST(SliderLayout, ATopAlignedLabelPutsTheTrackAndTheButtonsBelowIt) {
    UIWindowsSlider slider;
    slider.label = LocalizedText(L"Screen size");
    slider.labelFont.SetAlignment(kAlignLeft | kAlignTop);
    slider.SetSize({460, 90}, false);
    const int lineHeight = static_cast<int>(Font(slider.labelFont).Measure(StringW()).y);
    ASSERT_GT(lineHeight, 10);
    const int side = 90 - 10 - lineHeight;
    EXPECT_EQ(slider.minusButton->GetRect(), Inclusive(1, lineHeight + 5, side, lineHeight + 4 + side));
    EXPECT_EQ(slider.trackStart, 1 + side + 25);
    EXPECT_EQ(slider.trackEnd, 458 - 25 - side);
}

TEST(SliderLayout, ASliderTooLowForItsLabelKeepsButtonsOfNoSize) {
    UIWindowsSlider slider;
    slider.label = LocalizedText(L"Screen size");
    slider.labelFont.SetAlignment(kAlignLeft | kAlignTop);
    slider.SetSize({200, 8}, false);
    EXPECT_EQ(slider.minusButton->GetSize(), Vector2<int>(0, 0));
    EXPECT_EQ(slider.trackStart, 26);
    EXPECT_EQ(slider.trackEnd, 198 - 25);
}

// ---- Drawing ----

using namespace canvastest;

constexpr Color32i kThumbAtRest{109, 137, 141, 255};  // (155, 211, 218) over (64, 64, 64) at 128
constexpr Color32i kThumbLit{131, 173, 178, 255};     // the same at 191

struct ThumbCase {
    const char* name;
    int value;
    bool enabled;
    uint8_t highlight;
    Color32i color;
    int left;  // expected thumb left, relative to the slider
};

TEST(SliderDrawing, TheThumbStandsWhereTheValueIsAndShowsTheState) {
    // 460 x 60: the track runs from 76 to 383, 307 pixels; the thumb's left moves over 296 of them.
    const ThumbCase cases[] = {
        {"at the minimum", 0, true, 0, kThumbAtRest, 76},
        {"a quarter", 25, true, 0, kThumbAtRest, 76 + 296 / 4},
        {"at the maximum", 100, true, 0, kThumbAtRest, 76 + 296},
        {"highlighted", 50, true, 255, kThumbLit, 76 + 148},
        {"disabled", 50, false, 0, kWhite, 76 + 148},
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsSlider slider;
        slider.SetSize({460, 60}, false);
        slider.SetValueSilently(c.value);
        slider.SetEnabled(c.enabled);
        slider.highlightLevel = c.highlight;
        Canvas canvas(460, 60);
        slider.DrawTree(canvas.context, Inclusive(0, 0, 459, 59));
        PixelGrid pixels = canvas.Finish();

        // The body spans rows 17 to 35 (the middle is 29) and thumbWidth + 1 columns of the track,
        // at the maximum one past its end (the buttons' faces share its colour).
        const int row = 25;
        std::vector<int> columns;
        for (int x = slider.trackStart; x <= slider.trackEnd + 1; ++x)
            if (screentest::Near(pixels.At(x, row), c.color, 3) && pixels.At(x, row).a == 255)
                columns.push_back(x);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front(), c.left);
        EXPECT_EQ(columns.back(), c.left + 12);
        EXPECT_EQ(columns.size(), 13u);
        EXPECT_EQ(pixels.At(c.left + 6, 16).a, 0);
        EXPECT_TRUE(screentest::Near(pixels.At(c.left + 6, 17), c.color, 3));
        EXPECT_EQ(slider.thumbRect, Inclusive(c.left, 17, c.left + 12, 42));
        EXPECT_TRUE(screentest::Near(pixels.At(c.left + 6, row), c.color, 3));
        // The groove runs beside it.
        EXPECT_TRUE(screentest::Near(pixels.At(c.left < 200 ? 300 : 100, 29), Color32i(235, 235, 235, 255), 3));
    }
}

// The leftmost inked column of the value text of a 620-pixel slider without label; -1 for none.
int ValueInkLeft(const wchar_t* valueLabel) {
    UIWindowsSlider slider;
    slider.minusButton->Hide();
    slider.SetSize({620, 60}, false);
    slider.SetValueSilently(100);  // the thumb out of the way, at the right
    slider.valueLabel = LocalizedText(valueLabel);
    Canvas canvas(620, 60);
    slider.Draw(canvas.context, Inclusive(0, 0, 619, 59));
    PixelGrid pixels = canvas.Finish();
    for (int x = 0; x < 620 * 2 / 5; ++x)
        for (int y = 5; y < 25; ++y)  // above the groove and its ticks
            if (pixels.At(x, y).a > 128)
                return x;
    return -1;
}

TEST(SliderDrawing, LeadingTabsPushTheValueRightByHalfATabStopEach) {
    // One word: a text with a space may wrap once the tabs have narrowed its room.
    const int plain = ValueInkLeft(L"800");
    const int tabbed = ValueInkLeft(L"\t\t800");
    ASSERT_GT(plain, 0);
    // Centred text whose line begins with two tabs: its visible part moves by one tab stop, four
    // times the 16-point font's em (85.3 pixels).
    EXPECT_NEAR(tabbed - plain, 85, 2);
    EXPECT_EQ(ValueInkLeft(L"\t\t"), -1);
}

// The settings window's rows: a large label and a value text in the left third, where the "-"
// button begins. Neither may reach under the button, where it would be hidden.
TEST(SliderDrawing, LabelAndValueStayLeftOfTheMinusButtonAndTheValueGoesUnderALongLabel) {
    struct Case {
        const wchar_t* label;
        const wchar_t* value;
        bool stacked;  // the value below the label
    };
    const Case cases[] = {
        {L"Pointer smoothing", L"\t\t10%", true},
        {L"Access button size", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stacked ? "with a value" : "without a value");
        UIWindowsSlider slider;
        slider.label = LocalizedText(c.label);
        slider.labelFont.SetSize(22.0);
        slider.valueFont.SetSize(22.0);
        slider.SetSize({660, 90}, false);
        slider.SetValueSilently(100);  // the thumb out of the way, at the right
        slider.valueLabel = LocalizedText(c.value);
        Canvas canvas(660, 90);
        slider.Draw(canvas.context, Inclusive(0, 0, 659, 89));
        PixelGrid pixels = canvas.Finish();
        const int buttonLeft = slider.minusButton->GetRect().left;
        Rect<int> ink = pixels.Bounds([](const Color32i& p) { return p.a > 128 && p.r < 64 && p.g < 64; });
        ASSERT_LE(ink.left, ink.right) << "no text drawn";
        EXPECT_LT(ink.right, buttonLeft) << "text under the \"-\" button";
        const double lineHeight = slider.labelFont.Measure(StringW(c.label)).y;
        if (c.stacked) {
            EXPECT_GT(ink.bottom - ink.top, lineHeight * 1.2) << "label and value not on two lines";
        }
    }
}

TEST(SliderDrawing, NoDivisionByZeroWhenTheRangeOrTheTrackIsEmpty) {
    struct Case {
        const char* name;
        int width, min, max;
    };
    const Case cases[] = {
        {"minimum equals maximum", 460, 5, 5},
        {"a track shorter than the thumb", 160, 0, 100},
        {"no room at all", 3, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsSlider slider;
        slider.SetSize({c.width, 60}, false);
        slider.SetRange(c.min, c.max);
        slider.SetValueSilently(c.max);
        Canvas canvas(c.width, 60);
        slider.DrawTree(canvas.context, Inclusive(0, 0, c.width - 1, 59));
        canvas.Finish();
        // The thumb stays on the track's left end when there is nowhere to move it.
        if (c.min == c.max) {
            EXPECT_EQ(slider.thumbRect.left, slider.trackStart);
        }
        // Clicks and the buttons give a value in the range.
        slider.OnLButtonDown({slider.trackStart + 1, 30});
        slider.OnCommand(slider.plusButton, UIWindowsSlider::kPlusCommand);
        slider.OnCommand(slider.minusButton, UIWindowsSlider::kMinusCommand);
        EXPECT_GE(slider.GetValue(), c.min);
        EXPECT_LE(slider.GetValue(), c.max);
    }
}

// ---- In a window ----

constexpr int kSliderLeft = 350;
constexpr int kSliderTop = 420;
constexpr int kSliderCommand = 9;
// The slider sits at (20, 20) of the window, 460 x 60: "-" spans 21..70, the track 96..403, "+"
// 428..477 (window x); the middle line is y 50.
constexpr int kSliderX = 20;
constexpr int kSliderY = 20;
constexpr int kMidY = kSliderY + 30;

class SliderWindow : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        auto owned = std::make_unique<UIWindowsSlider>();
        owned->commandId = kSliderCommand;
        owned->position = {kSliderX, kSliderY};
        owned->SetSize({460, 60}, false);
        owned->backgroundColor = {255, 255, 255, 255};
        slider = root.AddChild(std::move(owned));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        slider->Show(0);
    }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    void Post(UINT msg, int x, int y) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, 0, MAKELPARAM(x, y)));
        ASSERT_TRUE(root.FlushPosted());
    }
    void Click(int x, int y) {
        Post(WM_LBUTTONDOWN, x, y);
        Post(WM_LBUTTONUP, x, y);
    }
    int Value() {
        int value = -1;
        GuiCall::On(&root, [&] { value = slider->GetValue(); });
        return value;
    }
    // Window x of a slider x.
    static int X(int sliderX) { return kSliderX + sliderX; }

    CommandRoot root{kSliderLeft, kSliderTop, 500, 100};
    UIWindowsSlider* slider = nullptr;
    ActivationRecorder recorder;
};

TEST_F(SliderWindow, MinusAndPlusReportEveryChangeAndNothingAtTheLimits) {
    const int minus = X(25);
    const int plus = X(408 + 25);
    struct Press {
        int x;
        int value;  // afterwards
    };
    // From 0: "-" at the minimum changes nothing; "+" twice; back once; to the maximum; "+" there.
    const Press presses[] = {{minus, 0}, {plus, 13}, {plus, 25}, {minus, 13}};
    size_t reports = 0;
    for (const Press& p : presses) {
        const int before = Value();
        Click(p.x, kMidY);
        EXPECT_EQ(Value(), p.value);
        reports += p.value != before ? 1 : 0;
        EXPECT_EQ(root.log.Count(), reports);
    }
    OnGui([&] { slider->SetValueSilently(100); });
    Click(plus, kMidY);
    EXPECT_EQ(Value(), 100);
    EXPECT_EQ(root.log.Count(), reports);
    EXPECT_EQ(root.log.Reports().back(), (Report{"command", slider, kSliderCommand}));
}

TEST_F(SliderWindow, AClickOnTheTrackJumpsToTheTickAndReportsOnce) {
    int thirdTick = 0;
    OnGui([&] {
        ASSERT_EQ(slider->divisions, 4);
        // The ticks of the 307-pixel track are drawn 73 or 74 pixels apart from trackStart + 6.
        thirdTick = slider->trackStart + 6 + (307 - 12) * 2 / 4;
    });
    Click(X(thirdTick), kMidY);
    EXPECT_EQ(Value(), 50);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", slider, kSliderCommand}}));
    EXPECT_EQ(recorder.Activated(), std::vector<UIWindowsControl*>{slider});

    // Left of the thumb (which now stands at 224), still nearest the same tick: no change, no report.
    Click(X(thirdTick - 10), kMidY);
    EXPECT_EQ(root.log.Count(), 1u);
}

TEST_F(SliderWindow, DraggingReportsEveryChangeAndTheReleaseOnce) {
    int grab = 0;
    OnGui([&] {
        slider->SetValueSilently(50);
        slider->Invalidate();
        grab = slider->trackStart + (slider->trackEnd - slider->trackStart - 12 + 1) / 2 + 6;
    });
    // The thumb's place is known once it has been drawn.
    ASSERT_TRUE(WaitUntil([&] {
        bool drawn = false;
        GuiCall::On(&root, [&] { drawn = slider->thumbRect.left > slider->trackStart; });
        return drawn;
    }));
    Post(WM_LBUTTONDOWN, X(grab), kMidY - 5);
    OnGui([&] {
        EXPECT_TRUE(slider->IsDragging());
        EXPECT_EQ(root.captureElement, slider);
    });
    EXPECT_EQ(root.log.Count(), 0u);

    Post(WM_MOUSEMOVE, X(grab + 30), kMidY);  // 30 of 295 pixels: +10
    EXPECT_EQ(Value(), 60);
    Post(WM_MOUSEMOVE, X(grab + 30), kMidY + 20);  // the same column: no change
    Post(WM_MOUSEMOVE, X(1000), kMidY);            // far beyond the end: the maximum
    EXPECT_EQ(Value(), 100);
    EXPECT_EQ(root.log.Count(), 2u);
    Post(WM_LBUTTONUP, X(1000), kMidY);
    OnGui([&] {
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(root.captureElement, nullptr);
    });
    EXPECT_EQ(root.log.Count(), 3u);

    // A release without a move still tells the owner once.
    OnGui([&] { slider->SetValueSilently(0); });
    ASSERT_TRUE(WaitUntil([&] {
        bool drawn = false;
        GuiCall::On(&root, [&] { drawn = slider->thumbRect.left == slider->trackStart; });
        return drawn;
    }));
    Post(WM_LBUTTONDOWN, X(76 + 2), kMidY - 5);
    Post(WM_LBUTTONUP, X(76 + 2), kMidY - 5);
    EXPECT_EQ(Value(), 0);
    EXPECT_EQ(root.log.Count(), 4u);
}

TEST_F(SliderWindow, ADragWhoseMouseIsTakenAwayEndsWithoutAnotherReport) {
    OnGui([&] { slider->Invalidate(); });
    ASSERT_TRUE(WaitUntil([&] {
        bool drawn = false;
        GuiCall::On(&root, [&] { drawn = slider->thumbRect.right > slider->thumbRect.left; });
        return drawn;
    }));
    Post(WM_LBUTTONDOWN, X(78), kMidY - 5);
    Post(WM_MOUSEMOVE, X(108), kMidY);
    EXPECT_EQ(root.log.Count(), 1u);
    OnGui([&] {
        ASSERT_TRUE(slider->IsDragging());
        ::ReleaseCapture();  // as a menu or another window would take it
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(root.captureElement, nullptr);
    });
    const int value = Value();
    Post(WM_MOUSEMOVE, X(300), kMidY);
    Post(WM_LBUTTONUP, X(300), kMidY);
    EXPECT_EQ(Value(), value);
    EXPECT_EQ(root.log.Count(), 1u);
}

TEST_F(SliderWindow, ADisabledSliderTakesNoValueFromTheMouse) {
    OnGui([&] {
        slider->SetValueSilently(50);
        slider->SetEnabled(false);
        // Its buttons go grey with it.
        EXPECT_FALSE(slider->plusButton->IsEnabled());
    });
    Click(X(100), kMidY);                     // the track
    Click(X(433), kMidY);                     // "+"
    Post(WM_LBUTTONDOWN, X(230), kMidY - 5);  // the thumb
    Post(WM_MOUSEMOVE, X(300), kMidY);
    Post(WM_LBUTTONUP, X(300), kMidY);
    EXPECT_EQ(Value(), 50);
    EXPECT_EQ(root.log.Count(), 0u);
    OnGui([&] {
        EXPECT_EQ(root.captureElement, nullptr);
        slider->SetEnabled(true);
        EXPECT_TRUE(slider->plusButton->IsEnabled());
    });
}

TEST_F(SliderWindow, TheOwnersSettersReportNothing) {
    OnGui([&] {
        slider->SetValueSilently(80);
        slider->SetRange(0, 60);  // the value moves to the nearer end
        EXPECT_EQ(slider->GetValue(), 60);
        slider->SetRange(70, 90);
        EXPECT_EQ(slider->GetValue(), 70);
        slider->SetValue(75);  // the one setter that tells the owner
    });
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", slider, kSliderCommand}}));
}

// ---- By gaze ----

class SliderGaze : public SliderWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(FreeTheDwellOverlay());
        ASSERT_TRUE(rig.CountDownTheDwellIconOnTheClock());
        SliderWindow::SetUp();
    }
    static Vector2<int> Screen(int windowX, int windowY) { return {kSliderLeft + windowX, kSliderTop + windowY}; }
    void LookAndTick(const Vector2<int>& point, int ms = 200) {
        rig.Look(point, ms);
        rig.Pass();
        OnGui([&] { root.GazeTick(); });
    }
    bool Dwelling(UIWindowsControl* control) {
        bool dwelling = false;
        GuiCall::On(&root, [&] { dwelling = control->IsDwelling(); });
        return dwelling;
    }
    // Lets the running dwell of control come to its end and ticks once more at point.
    void FinishDwell(UIWindowsControl* control, const Vector2<int>& point) {
        ASSERT_TRUE(WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(control); }));
        Time started;
        OnGui([&] { started = control->dwell.StartTime(); });
        clock.Set(started + 300);
        LookAndTick(point, 30);
    }

    ScopedTestClock clock;
    GazeRig rig{EyeTracker::kActivateByDwell};
};

TEST_F(SliderGaze, ADwellOnTheTrackMovesTheThumbToTheNearestTickOnce) {
    const Vector2<int> onTrack = Screen(X(306), kMidY);  // nearest the fourth tick, at 303
    LookAndTick(onTrack);
    ASSERT_TRUE(Dwelling(slider));
    OnGui([&] { EXPECT_EQ(slider->dwellPoint, Vector2<int>(306, 30)); });
    FinishDwell(slider, onTrack);
    EXPECT_EQ(Value(), 75);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", slider, kSliderCommand}}));
    EXPECT_EQ(recorder.GazeActivated(), std::vector<UIWindowsControl*>{slider});
    EXPECT_TRUE(recorder.Activated().empty());

    // Dwelling on the thumb where it now stands (its middle at 76 + 222 + 6) changes nothing and
    // reports nothing. A look elsewhere first, so that the thumb gets a fixation of its own.
    LookAndTick(Screen(250, 92));
    const Vector2<int> onThumb = Screen(X(304), kMidY);
    LookAndTick(onThumb);
    ASSERT_TRUE(Dwelling(slider));
    FinishDwell(slider, onThumb);
    EXPECT_EQ(Value(), 75);
    EXPECT_EQ(root.log.Count(), 1u);
}

TEST_F(SliderGaze, OutsideTheTrackTheSliderDoesNotDwellButItsButtonsDo) {
    const Vector2<int> onPlus = Screen(X(433), kMidY);
    LookAndTick(onPlus);
    EXPECT_FALSE(Dwelling(slider));
    ASSERT_TRUE(Dwelling(slider->plusButton));
    FinishDwell(slider->plusButton, onPlus);
    EXPECT_EQ(Value(), 13);
    // The button's gaze command reaches the slider, which reports the new value.
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", slider, kSliderCommand}}));
}

}  // namespace
