// The message box as the modal panel of a real window: its layout with one and two buttons, the
// answer its owner is told when a button is clicked, Space, Esc, and the time-out; and that the
// box, however it ends, takes its timer with it and is deleted after fading out.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ControlSupport.h"
#include "TestClock.h"
#include "TreeSupport.h"
#include "core/ResourceStrings.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsStatic.h"

using treetest::GuiCall;
using treetest::LetTimersRun;

namespace {

// The test thread drives a box whose window works on a GUI thread of its own, so OnGui runs code
// over there, and later effects such as a fade or a deletion are polled with WaitUntil. Input goes
// in as window messages or, for gaze, through a tracker rig; answers come back through the owner's
// OnCommand into a list that Answers copies out. From ShowModal on the root owns the box, and the
// raw pointer that Open returns may be followed only until the box has been ended and has faded
// out. The deleted flag and the answer list outlive a box, so a test that opens several resets the
// one it checks.
constexpr int kMessageBoxLeft = 100;
constexpr int kMessageBoxTop = 120;
constexpr int kMessageBoxWidth = 800;
constexpr int kMessageBoxHeight = 720;
// Open gives this id to the box, and each expected answer carries it, so the buttons' own ids 1
// and 2 cannot pass for the box's command.
constexpr int kMessageBoxBoxCommand = 42;

// A box that says when it is deleted.
class WatchedBox : public UIWindowsMessageBox {
public:
    WatchedBox(bool withFirstButton, const LocalizedText& secondText, std::shared_ptr<std::atomic<bool>> deleted)
        : UIWindowsMessageBox(withFirstButton, secondText), deleted_(std::move(deleted)) {}
    ~WatchedBox() override { *deleted_ = true; }

private:
    // Shared rather than borrowed, because a box can die after the fixture's own pointer is gone:
    // the fixture declares root first, so root is destroyed last, together with a box it still
    // holds.
    std::shared_ptr<std::atomic<bool>> deleted_;
};

// The box's owner: records each answer as it is told, with the result read right then.
class MessageBoxAnswerOwner : public UIWindows {
public:
    struct Answer {
        UIWindowsControl* source;
        int commandId;
        MessageBoxResult result;
        bool boxStillModal;  // told before the box closes
        bool operator==(const Answer&) const = default;
    };
    // A source that is not a message box leaves root null, so boxStillModal is false and the entry
    // cannot equal an expected answer, which has true in that place.
    int OnCommand(UIWindowsControl* source, int commandId) override {
        auto* box = dynamic_cast<UIWindowsMessageBox*>(source);
        UIWindowsRoot* root = box ? box->GetRoot() : nullptr;
        answers.push_back(
            {source, commandId, box ? box->GetResult() : MessageBoxResult(255), root && root->modalElement == box});
        return 0;
    }
    std::vector<Answer> answers;  // GUI thread only
};

class MessageBoxPanel : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        // The layout test expects the captions OK and Cancel, so the language is fixed before a
        // box is built.
        ResourceStrings::Instance()->SetLanguage(1);
        root.backgroundColor = {255, 255, 255, 255};
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }

    // Shows a box in the creators' calling order and waits until it has faded in.
    WatchedBox* Open(bool withFirstButton, const LocalizedText& secondText = LocalizedText(),
                     const LocalizedText& title = LocalizedText(), const LocalizedText& text = L"Save the changes?") {
        WatchedBox* box = nullptr;
        OnGui([&] {
            box = new WatchedBox(withFirstButton, secondText, deleted);
            root.ShowModal(box);
            box->SetTitle(title);
            box->SetText(text);
            box->owner = &owner;
            box->commandId = kMessageBoxBoxCommand;
            box->Show(1);
        });
        // Opacity and fade timer are read in one GUI call, so they belong to the same moment. A
        // time-out here is recorded without leaving Open, since a fatal assertion cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] {
            bool settled = false;
            GuiCall::On(&root, [&] { settled = box->currentOpacity == 255 && box->fadeTimer == 0; });
            return settled;
        }));
        return box;
    }
    // The id of a timer started for the box as the creators start it.
    int StartAutoClose(WatchedBox* box, int ms) {
        int id = 0;
        // Starting the timer and storing its id share one GUI call: that thread cannot handle the
        // timer's message in between, when the box would not yet know the id.
        OnGui([&] {
            id = root.StartExclusiveTimer(box, ms);
            box->autoCloseTimer = id;
        });
        EXPECT_NE(id, 0);
        return id;
    }
    // Presses and releases at the button's centre in the window's client coordinates, adding the
    // box's position to the button's. For the second of two buttons in the 600 x 240 box at (100,
    // 240) that is about (100 + 450, 240 + 189) = (550, 429). SendMessageW returns only once the
    // window has handled the message, so a caller can read the answers right afterwards.
    void Click(UIWindowsButton* button) {
        Vector2<int> at;
        OnGui([&] {
            const Vector2<int> box = button->parent->position;
            at = {box.x + button->position.x + button->size.x / 2, box.y + button->position.y + button->size.y / 2};
        });
        SendMessageW(root.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(root.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // Copies on the GUI thread, where OnCommand appends, so the list is not read while it grows.
    std::vector<MessageBoxAnswerOwner::Answer> Answers() {
        std::vector<MessageBoxAnswerOwner::Answer> copy;
        OnGui([&] { copy = owner.answers; });
        return copy;
    }
    bool Deleted() {
        return WaitUntil([&] { return deleted->load(); });
    }
    bool TimerRunning(int id) {
        bool running = false;
        OnGui([&] { running = root.timerRecords.IsRunning(id); });
        return running;
    }
    // A failed assertion leaves only this function: the failure is recorded, but the calling test
    // goes on.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }

    controltest::CommandRoot root{kMessageBoxLeft, kMessageBoxTop, kMessageBoxWidth, kMessageBoxHeight};
    MessageBoxAnswerOwner owner;
    std::shared_ptr<std::atomic<bool>> deleted = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(MessageBoxPanel, OneOrTwoButtonsUnderTheTextOfABoxAThirdOfTheWindowHigh) {
    struct LayoutCase {
        const char* name;
        bool withFirstButton;
        LocalizedText secondText;
        const wchar_t* expectedSecondText;
    };
    const LayoutCase cases[] = {
        {"a notice: one centred button with the confirming text", false, LocalizedText(), L"OK"},
        {"a question: the cancelling button left of the confirming one", true, LocalizedText(), L"OK"},
        {"a question with its own confirming text", true, LocalizedText(L"Save"), L"Save"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One flag serves the boxes of all the cases, so it is cleared before the next box exists.
        deleted->store(false);
        WatchedBox* box = Open(c.withFirstButton, c.secondText);
        OnGui([&] {
            // 800 x 720: three quarters wide, a third high, centred.
            EXPECT_EQ(box->size, Vector2<int>(600, 240));
            // Centred: (800 - 600) / 2 = 100 and (720 - 240) / 2 = 240.
            EXPECT_EQ(box->position, Vector2<int>(100, 240));
            EXPECT_FALSE(box->title->IsShown()) << "no title, no title bar";
            // The y of 71 equals 1 of border, the 60 of the title bar measured below and 10 more,
            // although the title is hidden at this point.
            EXPECT_EQ(box->text->position, Vector2<int>(11, 71));  // inside the 1-px border
            UIWindowsButton* second = box->secondButton;
            EXPECT_EQ(second->commandId, 2);
            EXPECT_EQ(second->GetText().GetText(), StringW(c.expectedSecondText));
            EXPECT_EQ(second->size.y, 80);
            // The buttons' lower edge is at 229, which leaves 10 pixels above the border.
            EXPECT_EQ(second->position.y + second->size.y, 240 - 1 - 10);
            if (!c.withFirstButton) {
                EXPECT_EQ(box->firstButton, nullptr);
                // A single button is centred on half of the 600 width. The tolerance of 2 absorbs
                // whole-pixel rounding.
                EXPECT_NEAR(second->position.x + second->size.x / 2, 300, 2);
            } else {
                UIWindowsButton* first = box->firstButton;
                // Leaves only this lambda, before the pointer is followed; EndModal below is then
                // skipped too.
                ASSERT_NE(first, nullptr);
                EXPECT_EQ(first->commandId, 1);
                EXPECT_EQ(first->GetText().GetText(), StringW(L"Cancel"));
                EXPECT_EQ(first->size, second->size);
                EXPECT_LT(first->position.x + first->size.x, second->position.x);
                // Two buttons are centred on the quarters of the width: 600 / 4 = 150 and 600 * 3
                // / 4 = 450.
                EXPECT_NEAR(first->position.x + first->size.x / 2, 150, 2);
                EXPECT_NEAR(second->position.x + second->size.x / 2, 450, 2);
            }
            // A title given to a box already on screen must bring up its bar, as wide as the box
            // without its two border pixels: 600 - 2 = 598.
            box->SetTitle(LocalizedText(L"Profile"));
            EXPECT_TRUE(box->title->IsShown());
            EXPECT_EQ(box->title->size, Vector2<int>(598, 60));
            root.EndModal(box);
        });
        // The next case must not start while this box is still fading, or its late deletion would
        // set the flag that case has just cleared.
        ASSERT_TRUE(Deleted());
    }
}

TEST_F(MessageBoxPanel, ALongTextMakesTheBoxTallerAndAShortOneNeverShorter) {
    StringW longText;
    for (int i = 0; i < 12; ++i)
        longText += L"A sentence long enough to take a good part of a line in the box. ";
    WatchedBox* box = Open(true, LocalizedText(), LocalizedText(), LocalizedText(longText));
    OnGui([&] {
        EXPECT_EQ(box->size.x, 600);
        EXPECT_GT(box->size.y, 240);
        // The text's whole height fits, with room to spare under it, above the buttons' band.
        const double textHeight = box->text->captionFont.MeasureWrapped(longText, 600 - 20).y;
        EXPECT_GT(box->text->size.y, textHeight + 10);

        const int tall = box->size.y;
        // Growth goes one way: a shorter text set later leaves the height the long one needed.
        box->SetText(LocalizedText(L"Short."));
        EXPECT_EQ(box->size.y, tall);
        root.EndModal(box);
    });
}

TEST_F(MessageBoxPanel, TheClickedButtonIsTheAnswerToldOnceBeforeTheBoxGoes) {
    struct AnswerCase {
        const char* name;
        bool first;
        MessageBoxResult result;
    };
    const AnswerCase cases[] = {
        {"the first button", true, MessageBoxFirstButton},
        {"the second button", false, MessageBoxSecondButton},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        deleted->store(false);
        OnGui([&] { owner.answers.clear(); });
        // Open returns after the fade-in, so the click meets a box that is fully shown.
        WatchedBox* box = Open(true);
        Click(c.first ? box->firstButton : box->secondButton);
        // The final true demands that the owner was told while the box was still the root's modal
        // element, that is, before it began to close.
        const std::vector<MessageBoxAnswerOwner::Answer> once{{box, kMessageBoxBoxCommand, c.result, true}};
        EXPECT_EQ(Answers(), once);
        EXPECT_TRUE(Deleted()) << "faded out and deleted by the toolkit";
        // With the box deleted, neither of the root's two modal pointers may still refer to it.
        OnGui([&] {
            EXPECT_EQ(root.modalElement, nullptr);
            EXPECT_EQ(root.previousModalElement, nullptr);
        });
        // Counted again after the fade and the deletion, so an answer sent while closing would
        // show up as a second entry.
        EXPECT_EQ(Answers().size(), 1u);
    }
}

TEST_F(MessageBoxPanel, SpaceAnswersANoticeButNotAQuestion) {
    struct SpaceCase {
        const char* name;
        bool withFirstButton;
        size_t answers;
    };
    const SpaceCase cases[] = {
        {"a notice: Space is the second button", false, 1},
        {"a question: Space decides nothing", true, 0},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnGui([&] { owner.answers.clear(); });
        WatchedBox* box = Open(c.withFirstButton);
        // A window that routes the keys to the box makes it the focus element.
        OnGui([&] { root.focusElement = box; });
        SendMessageW(root.hwnd, WM_KEYDOWN, VK_SPACE, 0);
        const std::vector<MessageBoxAnswerOwner::Answer> answers = Answers();
        // Fatal, because answers[0] is read below when one answer is expected.
        ASSERT_EQ(answers.size(), c.answers);
        if (c.answers == 1) {
            EXPECT_EQ(answers[0].result, MessageBoxSecondButton);
        }
        OnGui([&] {
            // The focus pointer is cleared before the box is ended, so the root does not keep it
            // to an element about to be deleted.
            root.focusElement = nullptr;
            root.EndModal(box);
        });
    }
}

TEST_F(MessageBoxPanel, EscClosesWithoutAnAnswerAndTheTimeOutNeverFiresIntoTheBox) {
    WatchedBox* box = Open(true);
    // Four seconds are meant to outlast the test: the time-out is played by WM_TIMER messages sent
    // by hand with this id, which puts them at chosen moments.
    const int timer = StartAutoClose(box, 4000);
    // Character 27 is Esc. It ends the box at once as modal element, which then stays in
    // previousModalElement for as long as it fades.
    SendMessageW(root.hwnd, WM_CHAR, 27, 0);
    // The time-out comes while the box is still fading out...
    OnGui([&] { EXPECT_EQ(root.previousModalElement, box); });
    SendMessageW(root.hwnd, WM_TIMER, timer, 0);
    // ...and once it is gone.
    ASSERT_TRUE(Deleted());
    EXPECT_FALSE(TimerRunning(timer));
    // The id now belongs to no running timer and its box is gone, so this message must find
    // nothing to act on.
    SendMessageW(root.hwnd, WM_TIMER, timer, 0);
    EXPECT_TRUE(Answers().empty()) << "Esc is no answer";
}

TEST_F(MessageBoxPanel, TheTimeOutAnswersWithTheSecondButtonOnceAndTheBoxGoes) {
    // The box's own timer is a real one; 100 ms stands for the creators' 4 s.
    WatchedBox* box = Open(true);
    StartAutoClose(box, 100);
    ASSERT_TRUE(WaitUntil([&] { return !Answers().empty(); }));
    const std::vector<MessageBoxAnswerOwner::Answer> once{{box, kMessageBoxBoxCommand, MessageBoxSecondButton, true}};
    EXPECT_EQ(Answers(), once);
    // The fade that closes it may get the id the time-out had: it still runs to its end.
    EXPECT_TRUE(Deleted());
    // Waits as long again as the time-out lasted, so a timer that was still repeating would have
    // added a second answer.
    EXPECT_TRUE(LetTimersRun(root, 100));
    EXPECT_EQ(Answers(), once);

    // Answered before the time-out: the timer does not answer a second time.
    deleted->store(false);
    OnGui([&] { owner.answers.clear(); });
    box = Open(true);
    const int timer = StartAutoClose(box, 150);
    // The click comes while the time-out is still pending, so closing the box has to stop that
    // timer.
    Click(box->firstButton);
    EXPECT_TRUE(Deleted());
    // The timer was started before the click, so by the end of this wait its 150 ms have passed
    // and a surviving timer would have fired.
    EXPECT_TRUE(LetTimersRun(root, 150));
    EXPECT_FALSE(TimerRunning(timer));
    const std::vector<MessageBoxAnswerOwner::Answer> first{{box, kMessageBoxBoxCommand, MessageBoxFirstButton, true}};
    EXPECT_EQ(Answers(), first);
}

// Uses a window of its own, since the fixture's root must live until the test ends. The box is not
// waited for, so the window may go while it is still fading in.
TEST_F(MessageBoxPanel, AWindowDeletedWhileItsBoxShowsTakesTheBoxWithIt) {
    auto window = std::make_unique<controltest::CommandRoot>(kMessageBoxLeft, kMessageBoxTop, kMessageBoxWidth,
                                                             kMessageBoxHeight);
    window->Show(ShowDefaultMode);
    ASSERT_NE(window->hwnd, nullptr);
    ASSERT_TRUE(GuiCall::On(window.get(), [&] {
        auto* box = new WatchedBox(true, LocalizedText(), deleted);
        window->ShowModal(box);
        box->SetText(LocalizedText(L"Still open"));
        box->Show(1);
    }));
    // Its buttons are shown: deleting them must not bring the closed window back.
    window.reset();
    // Read once, without polling: the box must be gone by the time the window's destructor has
    // returned.
    EXPECT_TRUE(deleted->load());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(MessageBoxPanel, TheGazeAnswersThroughAButtonAndNeverThroughThePanel) {
    ScopedTestClock clock;
    controltest::GazeRig rig(EyeTracker::kActivateByDwell);
    WatchedBox* box = Open(true);
    auto centre = [](UIWindows* element) {
        // Gaze points are given in screen coordinates, unlike the client coordinates that Click
        // sends.
        const Rect<int> r = element->GetScreenRect();
        return Vector2<int>((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    Vector2<int> text;
    Vector2<int> second;
    OnGui([&] {
        text = centre(box->text);
        second = centre(box->secondButton);
    });
    // A fixation on point, then the same fixation again once more than the dwell time has passed.
    auto dwell = [&](const Vector2<int>& point, UIWindowsControl* counting) {
        rig.Look(point, 200);
        rig.Pass();
        OnGui([&] { root.GazeTick(); });
        // The text starts no dwell count, so there is no owner to wait for and null is passed.
        if (counting) {
            ASSERT_TRUE(WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(counting); }));
        }
        // The clock moves only after the overlay has taken the button as its owner, so the 400
        // falls within the count instead of before it.
        clock.Advance(400);
        rig.Look(point, 30);
        rig.Pass();
        OnGui([&] { root.GazeTick(); });
    };

    // The text goes first: an answer here would close the box before its button could be tried.
    dwell(text, nullptr);
    EXPECT_TRUE(Answers().empty()) << "the panel itself is no target";
    dwell(second, box->secondButton);
    const std::vector<MessageBoxAnswerOwner::Answer> once{{box, kMessageBoxBoxCommand, MessageBoxSecondButton, true}};
    EXPECT_EQ(Answers(), once);
}

}  // namespace
