// The colour box and its colour list in a real window: each of the seven swatches picked by mouse
// and by dwell reports its colour to the box's command receiver, once; the close button and Esc
// change nothing; the popup shows the point type and title the box had when it opened. Then the
// box's swatch as it is drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "CanvasSupport.h"
#include "ControlSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCalibrationPoint.h"
#include "ui/UIWindowsColorBox.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsStatic.h"

using namespace controltest;
using treetest::GuiCall;
using ColorList = UIWindowsCalibrationPointColorList;

namespace {

constexpr int kColorBoxLeft = 420;
constexpr int kColorBoxTop = 90;
constexpr int kBoxCommand = 15;
constexpr Color32i kYellow{255, 255, 0};
constexpr Color32i kGreyTitle{128, 128, 128};
// The swatches in the order the list shows them.
constexpr Color32i kSwatchColours[] = {{255, 0, 0},   {0, 255, 0},   {255, 255, 0},  {0, 0, 255},
                                       {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A window of 800 x 720 with a yellow colour box of circles at (40, 40), 500 x 76. Its popup is
// 600 x 480.
class ColorBoxWindow : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        ASSERT_TRUE(FreeTheDwellOverlay());
        auto owned = std::make_unique<UIWindowsColorBox>();
        owned->commandId = kBoxCommand;
        owned->position = {40, 40};
        owned->size = {500, 76};
        owned->flags |= ElementVisible;
        owned->SetText(LocalizedText(L"Colour of the point"));
        owned->color = kYellow;
        owned->pointType = CalibrationPointCircle;
        owned->popupTitleColor = kGreyTitle;
        owned->SetPopupTitle(LocalizedText(L"Colours"));
        root.backgroundColor = {255, 255, 255, 255};
        box = root.AddChild(std::move(owned));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    void TearDown() override { root.Close(); }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, wParam, lParam));
        ASSERT_TRUE(root.FlushPosted());
    }
    void Click(const Vector2<int>& p) {
        Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        Post(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    Vector2<int> CentreOf(UIWindows* element) { return controltest::CentreOf(root, element); }
    // The open popup, once it has faded in.
    ColorList* Popup() {
        ColorList* list = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            GuiCall::On(&root, [&] {
                list = dynamic_cast<ColorList*>(root.modalElement);
                if (list && (list->currentOpacity != 255 || list->fadeTimer != 0))
                    list = nullptr;
            });
            return list != nullptr;
        }));
        return list;
    }
    // Picked or closed: the popup is no longer the window's modal element (it may still fade out).
    bool PopupClosed() {
        bool closed = false;
        GuiCall::On(&root, [&] { closed = root.modalElement == nullptr; });
        return closed;
    }
    bool PopupGone() {
        return WaitUntil([&] {
            bool gone = false;
            GuiCall::On(&root, [&] { gone = root.modalElement == nullptr && root.previousModalElement == nullptr; });
            return gone;
        });
    }
    Color32i BoxColor() {
        Color32i color;
        OnGui([&] { color = box->color; });
        return color;
    }
    std::vector<UIWindowsButton*> Swatches(ColorList* list) {
        std::vector<UIWindowsButton*> swatches;
        OnGui([&] { swatches = list->Swatches(); });
        return swatches;
    }

    CommandRoot root{kColorBoxLeft, kColorBoxTop, 800, 720};
    UIWindowsColorBox* box = nullptr;
    ActivationRecorder recorder;
};

TEST_F(ColorBoxWindow, EachSwatchPickedByMouseBecomesTheColourAndIsReportedOnce) {
    for (size_t i = 0; i < std::size(kSwatchColours); ++i) {
        SCOPED_TRACE(i);
        root.log.Clear();
        Click(CentreOf(box));
        ColorList* list = Popup();
        ASSERT_NE(list, nullptr);
        const std::vector<UIWindowsButton*> swatches = Swatches(list);
        ASSERT_EQ(swatches.size(), 7u);
        const Vector2<int> at = CentreOf(swatches[i]);
        Click(at);
        // A second click while the popup fades out picks nothing more.
        Click(at);
        EXPECT_EQ(BoxColor(), kSwatchColours[i]);
        // Picking yellow, the colour it had, still reports.
        EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", box, kBoxCommand}}));
        ASSERT_TRUE(PopupClosed());
    }
    EXPECT_TRUE(PopupGone());
    // Neither list hears of the box itself.
    for (UIWindowsControl* control : recorder.Activated())
        EXPECT_NE(control, box);
}

TEST_F(ColorBoxWindow, TheCloseButtonAndEscChangeNothingAndTellNobody) {
    for (bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "close button");
        Click(CentreOf(box));
        ColorList* list = Popup();
        ASSERT_NE(list, nullptr);
        if (byEsc) {
            Post(WM_CHAR, 27, 0);
        } else {
            UIWindowsButton* close = nullptr;
            OnGui([&] { close = list->FindChild<UIWindowsButton>(ColorList::kCloseCommand); });
            ASSERT_NE(close, nullptr);
            Click(CentreOf(close));
        }
        ASSERT_TRUE(PopupGone());
        EXPECT_EQ(BoxColor(), kYellow);
        EXPECT_EQ(root.log.Count(), 0u);
    }
}

TEST_F(ColorBoxWindow, ThePopupShowsThePointTypeAndTitleTheBoxHadWhenItOpened) {
    OnGui([&] { box->pointType = CalibrationPointStar; });
    Click(CentreOf(box));
    ColorList* list = Popup();
    ASSERT_NE(list, nullptr);
    OnGui([&] {
        box->pointType = CalibrationPointCrosshair;  // too late for the open popup
        EXPECT_EQ(list->size, Vector2<int>(600, 480));
        EXPECT_EQ(list->title->backgroundColor, kGreyTitle);
        EXPECT_EQ(list->title->GetText().GetText(), StringW(L"Colours"));
        std::vector<UIWindowsButton*> swatches = list->Swatches();
        ASSERT_EQ(swatches.size(), 7u);
        for (size_t i = 0; i < swatches.size(); ++i) {
            auto* point = dynamic_cast<UIWindowsCalibrationPoint*>(swatches[i]->Child(0));
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->shape, CalibrationPointStar);
            EXPECT_EQ(point->color, kSwatchColours[i]);
            // Every swatch lies inside the popup, first row above the second.
            const Rect<int> inList = Inclusive(0, 0, list->size.x - 1, list->size.y - 1);
            const Vector2<int> at = swatches[i]->GetPositionInRoot();
            const Vector2<int> topLeft{at.x - list->position.x, at.y - list->position.y};
            const Vector2<int> bottomRight{topLeft.x + 139, topLeft.y + 139};
            EXPECT_TRUE(inList.Contains(topLeft) && inList.Contains(bottomRight)) << i;
            EXPECT_EQ(swatches[i]->size, Vector2<int>(140, 140));
        }
        EXPECT_LT(swatches[0]->GetPositionInRoot().y + 140, swatches[4]->GetPositionInRoot().y);
        root.EndModal(list);
    });
    ASSERT_TRUE(PopupGone());
}

// ---- By gaze ----

class ColorBoxGaze : public ColorBoxWindow {
protected:
    void LookAndTick(const Vector2<int>& screenPoint, int ms = 200) {
        rig.Look(screenPoint, ms);
        rig.Pass();
        OnGui([&] { root.GazeTick(); });
    }
    void DwellOn(UIWindowsControl* control) {
        const Vector2<int> inWindow = CentreOf(control);
        const Vector2<int> screenPoint{kColorBoxLeft + inWindow.x, kColorBoxTop + inWindow.y};
        LookAndTick(screenPoint);
        ASSERT_TRUE(WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(control); }));
        Time started;
        OnGui([&] { started = control->dwell.StartTime(); });
        clock.Set(started + 300);
        LookAndTick(screenPoint, 30);
    }

    ScopedTestClock clock;
    GazeRig rig{EyeTracker::kActivateByDwell};
};

TEST_F(ColorBoxGaze, EachSwatchPickedByDwellBecomesTheColourAndIsReportedOnce) {
    for (size_t i = 0; i < std::size(kSwatchColours); ++i) {
        SCOPED_TRACE(i);
        root.log.Clear();
        DwellOn(box);
        ColorList* list = Popup();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(root.log.Count(), 0u) << "opening is no report";
        DwellOn(Swatches(list)[i]);
        EXPECT_EQ(BoxColor(), kSwatchColours[i]);
        EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", box, kBoxCommand}}));
        ASSERT_TRUE(PopupClosed());
        // The gaze moves on to a neutral spot, so the next dwell on the box is a new fixation.
        LookAndTick({kColorBoxLeft + 700, kColorBoxTop + 600});
    }
    EXPECT_TRUE(PopupGone());
    for (UIWindowsControl* control : recorder.GazeActivated())
        EXPECT_NE(control, box);
}

// ---- Drawing ----

TEST(ColorBoxDrawing, TheSwatchShowsTheColourInABlackSquareRightOfTheCaption) {
    using namespace canvastest;
    constexpr int kWidth = 400;
    constexpr int kHeight = 76;
    // At 96 DPI: 40 px square, 10 px plus the margin from the right edge, 2 px below the middle.
    const Rect<int> kSwatch = Inclusive(kWidth - 1 - 45 - 10, 19, kWidth - 1 - 5 - 10, 59);
    struct DrawCase {
        const char* name;
        Color32i color;
        Color32i centre;  // what the swatch's middle shows
    };
    const DrawCase cases[] = {
        {"blue", kBlue, kBlue},
        {"white", kWhite, kWhite},
        {"no colour yet: an empty square", Color32i(), kClear},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsColorBox colorBox;
        colorBox.SetText(LocalizedText(L"A caption long enough to reach the swatch if nothing stopped it"));
        colorBox.color = c.color;
        colorBox.SetSize({kWidth, kHeight}, false);
        const Rect<int> whole = Inclusive(0, 0, kWidth - 1, kHeight - 1);
        EXPECT_EQ(colorBox.SwatchRect(whole), kSwatch);
        Canvas canvas(kWidth, kHeight);
        colorBox.Draw(canvas.context, whole);
        PixelGrid pixels = canvas.Finish();
        EXPECT_EQ(pixels.At((kSwatch.left + kSwatch.right) / 2, (kSwatch.top + kSwatch.bottom) / 2), c.centre);
        EXPECT_EQ(pixels.At(kSwatch.left, (kSwatch.top + kSwatch.bottom) / 2), kBlack);
        EXPECT_EQ(pixels.At((kSwatch.left + kSwatch.right) / 2, kSwatch.bottom), kBlack);
        // The caption stops short of the swatch.
        const Rect<int> ink = pixels.Bounds([&](const Color32i& p) { return p.a > 128; });
        EXPECT_LT(ink.left, 40) << "a caption at the left";
        for (int y = 0; y < kHeight; ++y)
            for (int x = kSwatch.left - 4; x < kSwatch.left - 1; ++x)
                EXPECT_LT(pixels.At(x, y).a, 128) << x << "," << y;
    }
}

}  // namespace
