// The check box: its glyph from the symbol font and its frame in each state, drawn into a canvas;
// and in a real window that an activation by mouse or gaze only tells the owner, who alone
// changes the state.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CanvasSupport.h"
#include "ControlSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsDwellOverlay.h"

using namespace canvastest;
using controltest::CommandRoot;
using controltest::Report;
using treetest::GuiCall;

namespace {

// Tests the check box in two ways. The drawing tests render a box into a canvas and look for dark
// pixels where the glyph and caption belong, and for the frame colour at the left edge. The input
// tests put a box in a real window, send it mouse messages or simulated gaze, and compare the
// root's log with the expected reports. In both input tests the box must keep its checked state,
// since only SetChecked from outside may change it. Once the window is open, the box is read and
// changed through GuiCall.
constexpr int kWidth = 300;
constexpr int kHeight = 60;
// At 96 DPI the glyph box of a 300 x 60 box: 30 px from 15 px left of the right edge, centred 2 px low.
constexpr int kGlyphLeft = 255;
constexpr int kGlyphRight = 285;
// The middle is 60 / 2 + 2 = 32, and 15 px either way gives 17 to 47.
constexpr int kGlyphTop = 17;
constexpr int kGlyphBottom = 47;

// The alpha test keeps out the cleared background, whose colour channels are 0 as well. The limit
// of 100 keeps out the frames: the darkest, 77, 105, 109, fails on green and blue.
bool IsInk(const Color32i& c) {
    return c.a > 128 && c.r < 100 && c.g < 100 && c.b < 100;
}

PixelGrid Drawn(UIWindowsCheckbox& box) {
    box.SetSize({kWidth, kHeight}, false);
    Canvas canvas(kWidth, kHeight);
    box.Draw(canvas.context, Rect<int>(0, 0, kWidth - 1, kHeight - 1));
    return canvas.Finish();
}

// The frame colour is the one expected at (2, 30), at the left edge halfway down; kClear stands
// for no frame.
struct StateCase {
    const char* name;
    std::function<void(UIWindowsCheckbox&)> apply;
    Color32i frame;
};

TEST(CheckboxDrawing, TheGlyphShowsTheStateInEveryLookOfTheFrame) {
    const StateCase states[] = {
        {"normal: no frame", [](UIWindowsCheckbox&) {}, kClear},
        {"highlighted", [](UIWindowsCheckbox& b) { b.highlightLevel = 255; }, {155, 211, 218, 255}},
        {"pressed", [](UIWindowsCheckbox& b) { b.pressed = true; }, {77, 105, 109, 255}},
        {"disabled", [](UIWindowsCheckbox& b) { b.SetEnabled(false); }, {128, 128, 128, 255}},
    };
    for (const StateCase& state : states) {
        for (bool checked : {false, true}) {
            SCOPED_TRACE(std::string(state.name) + (checked ? ", checked" : ", unchecked"));
            // A new box for each of the eight combinations, so no state carries over from the one
            // before.
            UIWindowsCheckbox box;
            box.SetText(LocalizedText(L"Sound"));
            box.SetChecked(checked);
            state.apply(box);
            PixelGrid pixels = Drawn(box);
            EXPECT_EQ(box.glyphBox, Rect<int>(kGlyphLeft, kGlyphTop, kGlyphRight, kGlyphBottom));
            EXPECT_EQ(pixels.At(2, kHeight / 2), state.frame);

            // The glyph: a square of the symbol font inside its glyph box; checked, it has a mark
            // in the middle, unchecked it is empty there.
            int glyphInk = 0;
            // Starts inside out, so the first ink pixel sets all four edges. With no ink the right
            // edge stays left of the left one and the width check fails too.
            Rect<int> square = Inclusive(kWidth, kHeight, -1, -1);
            // The scan skips 6 px at the top, bottom and right to stay off the frame, and starts
            // at x = 200 to leave out the caption at the left.
            for (int y = 6; y < kHeight - 6; ++y) {
                for (int x = 200; x < kWidth - 6; ++x) {
                    if (!IsInk(pixels.At(x, y)))
                        continue;
                    ++glyphInk;
                    square = Inclusive(std::min(square.left, x), std::min(square.top, y), std::max(square.right, x),
                                       std::max(square.bottom, y));
                }
            }
            EXPECT_GT(glyphInk, 40) << "no glyph";
            EXPECT_GE(square.left, kGlyphLeft);
            EXPECT_LE(square.right, kGlyphRight);
            // The glyph may pass its box by 4 px above and below, but not sideways.
            EXPECT_GE(square.top, kGlyphTop - 4);
            EXPECT_LE(square.bottom, kGlyphBottom + 4);
            EXPECT_GT(square.right - square.left, 12) << "a square glyph, not a letter";
            int centreInk = 0;
            const int midX = (square.left + square.right) / 2;
            const int midY = (square.top + square.bottom) / 2;
            // Counts ink in the 7 x 7 pixels around the middle of the glyph as found, not of its
            // box, so a small shift of the glyph does not matter.
            for (int y = midY - 3; y <= midY + 3; ++y)
                for (int x = midX - 3; x <= midX + 3; ++x)
                    centreInk += IsInk(pixels.At(x, y)) ? 1 : 0;
            if (checked) {
                EXPECT_GT(centreInk, 3) << "no mark in the box";
            } else {
                EXPECT_EQ(centreInk, 0) << "a mark in the empty box";
            }

            // The caption at the left, clear of the glyph.
            const Rect<int> caption = pixels.Bounds([](const Color32i& c) { return IsInk(c); });
            // Ink this far left can only be the caption, as the glyph starts at 255 or later.
            EXPECT_LT(caption.left, 25);
        }
    }
}

TEST(CheckboxDrawing, WithoutItsCaptionOnlyTheGlyphIsDrawn) {
    UIWindowsCheckbox box;
    box.SetText(LocalizedText(L"Sound"));
    box.showCaption = false;
    PixelGrid pixels = Drawn(box);
    const Rect<int> ink = pixels.Bounds([](const Color32i& c) { return IsInk(c); });
    // Without ink, Bounds returns left = 300, which would pass the next check, so an empty drawing
    // has to fail here.
    ASSERT_LE(ink.left, ink.right);
    EXPECT_GE(ink.left, kGlyphLeft);
}

constexpr int kLeft = 400;
constexpr int kTop = 500;
constexpr int kCommand = 5;

class CheckboxInput : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        ASSERT_TRUE(controltest::FreeTheDwellOverlay());
        ASSERT_TRUE(rig.CountDownTheDwellIconOnTheClock());
        box = root.AddChild(std::make_unique<UIWindowsCheckbox>());
        box->commandId = kCommand;
        // The offsets 50 and 40 are repeated in Mouse and in the screen position the dwell test
        // uses; change them together.
        box->layout.x = {LayoutPixels, 0.0f, 50};
        box->layout.y = {LayoutPixels, 0.0f, 40};
        box->layout.width = {LayoutPixels, 0.0f, kWidth};
        box->layout.height = {LayoutPixels, 0.0f, kHeight};
        box->flags |= ElementVisible;
        box->currentOpacity = 255;
        box->SetText(LocalizedText(L"Sound"));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    // Takes a point relative to the box and adds the box's place in the window, so {150, 30} is
    // sent as (200, 70). SendMessageW returns only after the window has handled the message, so
    // the result can be checked at once.
    void Mouse(UINT message, const Vector2<int>& inBox) {
        SendMessageW(root.hwnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(50 + inBox.x, 40 + inBox.y));
    }
    bool Checked() {
        bool checked = false;
        GuiCall::On(&root, [&] { checked = box->IsChecked(); });
        return checked;
    }

    ScopedTestClock clock;
    controltest::GazeRig rig{EyeTracker::kActivateByDwell};  // first: the window subscribes to its manager
    CommandRoot root{kLeft, kTop, 400, 140};
    UIWindowsCheckbox* box = nullptr;
    controltest::ActivationRecorder recorder;
};

TEST_F(CheckboxInput, AClickTellsTheOwnerOnceAndOnlyTheOwnerChangesTheState) {
    struct ClickCase {
        const char* name;
        bool checkedBefore;
        Vector2<int> release;
        size_t reports;
    };
    // The second case releases at another spot than the press, so any point inside the box counts.
    // The third releases at x = 350, past the box's last column, 299.
    const ClickCase cases[] = {
        {"unchecked, released inside", false, {150, 30}, 1},
        {"checked, released inside", true, {20, 50}, 1},
        {"released outside: nothing", false, {350, 30}, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before SetChecked, so a report caused by setting the state would show up as one
        // too many.
        root.log.Clear();
        GuiCall::On(&root, [&] { box->SetChecked(c.checkedBefore); });
        Mouse(WM_LBUTTONDOWN, {150, 30});
        GuiCall::On(&root, [&] { EXPECT_TRUE(box->pressed); });
        Mouse(WM_LBUTTONUP, c.release);
        GuiCall::On(&root, [&] {
            EXPECT_FALSE(box->pressed);
            // The mouse capture must end with the release, even when that falls outside the box.
            EXPECT_EQ(root.captureElement, nullptr);
        });
        std::vector<Report> expected;
        if (c.reports == 1)
            expected.push_back({"command", box, kCommand});
        EXPECT_EQ(root.log.Reports(), expected);
        EXPECT_EQ(Checked(), c.checkedBefore) << "the box does not toggle itself";
    }
    // The owner flips it.
    GuiCall::On(&root, [&] { box->SetChecked(true); });
    EXPECT_TRUE(Checked());
}

TEST_F(CheckboxInput, ADwellAimsAtTheNearestOfThreePointsAndActivatesOnce) {
    // The box spans (450, 540) to (749, 599) on the screen; the gaze rests near its right end.
    const Vector2<int> gaze{740, 570};
    // The gaze is 740 - 450 = 290 px into the box. The aim expected below is 300 * 3 / 4 = 225, on
    // the middle line at 60 / 2 = 30.
    rig.Look(gaze, 200);
    rig.Pass();
    GuiCall::On(&root, [&] { root.GazeTick(); });
    Time started;
    GuiCall::On(&root, [&] {
        started = box->dwell.StartTime();
        EXPECT_EQ(box->dwellPoint, Vector2<int>(225, 30)) << "three quarters of the width, the middle line";
    });
    // A default Time means that no dwell has begun, and the clock could not be set from it.
    ASSERT_NE(started, Time());
    ASSERT_TRUE(WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(box); }));
    // Moves the test clock on from the dwell's own start instead of waiting in real time.
    clock.Set(started + 300);
    // Three ticks with the gaze held still, so a dwell that fired again on a later tick would add
    // reports to the log.
    for (int tick = 0; tick < 3; ++tick) {
        rig.Look(gaze, 30);
        rig.Pass();
        GuiCall::On(&root, [&] { root.GazeTick(); });
    }
    // The order counts: the gaze report comes before the command.
    const std::vector<Report> once{{"gaze", box, kCommand}, {"command", box, kCommand}};
    EXPECT_EQ(root.log.Reports(), once);
    EXPECT_EQ(recorder.GazeActivated(), std::vector<UIWindowsControl*>{box});
    EXPECT_FALSE(Checked());
}

}  // namespace
