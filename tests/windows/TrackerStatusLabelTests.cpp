// The tracker status label in a real window: the tracker manager's state changes reach it through
// the window's gaze tick alone, and it shows the state's text or fades out.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>

#include "core/ResourceStrings.h"
#include "tracking/EyeTracker.h"
#include "ui/TreeSupport.h"
#include "windows/EyeTrackingStatusStatic.h"

using namespace treetest;

namespace {

class TrackerStatusLabel : public testing::Test {
protected:
    void SetUp() override {
        ResourceStrings::Instance()->SetLanguage(1);
        // Before the window: its creation subscribes its gaze tick to the manager.
        tracker = EyeTracker::Instance();
        tracker->SetState(EyeTracker::NoDevice);
    }
    void TearDown() override {
        root.reset();
        tracker->SetState(EyeTracker::None);
    }

    // The label as the mode bar and the wizard make it, in a shown window.
    void ShowLabel() {
        root = std::make_unique<TestRoot>(300, 300, 400, 80);
        root->backgroundColor = {255, 255, 255, 255};
        auto made = std::make_unique<EyeTrackingStatusStatic>();
        made->alwaysShow = false;
        made->slideDistance = 0;
        made->position = {0, 0};
        made->size = {400, 80};
        made->captionFont.SetAlignment(kAlignCentre);
        made->Show(ShowDefaultMode);
        label = root->AddChild(std::move(made));
        root->Show(ShowDefaultMode);
        ASSERT_NE(root->hwnd, nullptr);
    }

    // Waits until the label stands still, faded in with text or faded out.
    bool Settled(bool shown, const LocalizedText& text = LocalizedText()) {
        return WaitUntil([&] {
            bool done = false;
            GuiCall::On(root.get(), [&] {
                done = label->fadeTimer == 0 && label->IsShown() == shown &&
                       (!shown || (label->currentOpacity == 255 && label->GetText().GetText() == text.GetText()));
            });
            return done;
        });
    }

    EyeTracker* tracker = nullptr;
    std::unique_ptr<TestRoot> root;
    EyeTrackingStatusStatic* label = nullptr;
};

TEST_F(TrackerStatusLabel, FollowsEveryStateOnTheNextTickWithoutBeingTold) {
    struct Case {
        EyeTracker::EState state;
        bool shown;
        unsigned text;
    };
    const Case cases[] = {
        {EyeTracker::Connecting1, true, 1098},       {EyeTracker::Tracking, false, 0},
        {EyeTracker::ConnectionLost, true, 1097},    {EyeTracker::None, false, 0},
        {EyeTracker::ApiLibraryMissing, true, 1088}, {EyeTracker::Tracking, false, 0},
        {EyeTracker::NoDevice, true, 1091},
    };
    ShowLabel();
    ASSERT_TRUE(Settled(true, LocalizedText(1091)));
    for (const Case& c : cases) {
        tracker->SetState(c.state);
        EXPECT_TRUE(Settled(c.shown, LocalizedText(c.text))) << c.state;
    }
    // What a person sees: the text's ink in the middle of the shown label.
    bool ink = WaitUntil([] {
        for (int x = 500 - 80; x < 500 + 80; ++x)
            if (ScreenPixel(x, 340).r < 128)
                return true;
        return false;
    });
    EXPECT_TRUE(ink);
}

TEST_F(TrackerStatusLabel, StartsWithTheStateTextEvenWhileTrackingAndHidesOnceCleared) {
    tracker->SetState(EyeTracker::Tracking);
    EyeTrackingStatusStatic fresh;
    EXPECT_TRUE(fresh.IsShown());
    EXPECT_EQ(fresh.GetText().GetText(), LocalizedText(1102).GetText());

    ShowLabel();  // cleared by its creator: the first tick of the window hides it
    EXPECT_TRUE(Settled(false));
    bool blank = WaitUntil([] {
        for (int x = 320; x < 680; x += 4)
            if (ScreenPixel(x, 340) != Color32i{255, 255, 255, 255})
                return false;
        return true;
    });
    EXPECT_TRUE(blank);
}

}  // namespace
