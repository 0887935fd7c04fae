// The input box as the modal panel of a real window: typed keys reach its edit at once, the
// answers (Enter, either button, Esc) its owner is told with the text, once, and that the box and
// its edit go away completely afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "TreeSupport.h"
#include "core/ResourceStrings.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsEdit.h"
#include "ui/UIWindowsInputBox.h"

using treetest::GuiCall;

namespace {

constexpr int kInputBoxLeft = 140;
constexpr int kInputBoxTop = 100;
// Any value the owner can recognise will do: the expected answers below compare it with what comes
// back through OnCommand.
constexpr int kInputBoxBoxCommand = 31;

// Reports its own destruction, so a test can wait for the toolkit to delete the box without
// touching the box pointer, which dangles by then.
class WatchedInputBox : public UIWindowsInputBox {
public:
    // The fixture and the box share ownership of the flag, so the destructor can still write to it
    // and the test can still read it after the box has gone. It is atomic because the test thread
    // polls it while the box lives on the GUI thread.
    explicit WatchedInputBox(std::shared_ptr<std::atomic<bool>> deleted) : deleted_(std::move(deleted)) {}
    ~WatchedInputBox() override { *deleted_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> deleted_;
};

// Reads the answer the way the settings window does: in OnCommand, the box still alive.
class AnswerOwner : public UIWindows {
public:
    // The defaulted comparison lets a test compare whole lists of answers, so a missing, extra or
    // reordered answer fails as well as a wrong text.
    struct Answer {
        int commandId;
        MessageBoxResult result;
        std::wstring text;
        bool operator==(const Answer&) const = default;
    };
    // Commands from anything but an input box are declined and leave no record. The text is copied
    // into a std::wstring here, because the record has to outlive the box.
    int OnCommand(UIWindowsControl* source, int commandId) override {
        auto* box = dynamic_cast<UIWindowsInputBox*>(source);
        if (!box)
            return EventNotHandled;
        const StringW text = box->GetText();
        answers.push_back({commandId, box->GetResult(), std::wstring(text.CStr(), text.length)});
        return 0;
    }
    std::vector<Answer> answers;  // GUI thread only
};

class InputBox : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        ResourceStrings::Instance()->SetLanguage(1);
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    // Runs before the members are destroyed, so the window closes while the owner that boxes point
    // to still exists.
    void TearDown() override { root.Close(); }

    // Callers pass lambdas that capture locals by reference and read those locals on the next
    // line, so the body must have finished when this returns. The assertion ends this helper, not
    // the calling test.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    // Flushes after each message, so that a step has been handled before the next is sent or its
    // result is checked.
    void Post(UINT msg, WPARAM wParam, LPARAM lParam = 0) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, wParam, lParam));
        ASSERT_TRUE(root.FlushPosted());
    }
    // Sends one WM_CHAR per character without a WM_KEYDOWN, so Esc can be typed as \x1b inside a
    // string, while Enter is posted as a key by the steps below.
    void Type(const std::wstring& keys) {
        for (wchar_t ch : keys)
            Post(WM_CHAR, ch);
    }
    // In the creators' calling order.
    UIWindowsInputBox* Open() {
        // One test opens several boxes in turn. Without this reset the flag left by the previous
        // box would end the next wait for deletion at once.
        deleted->store(false);
        UIWindowsInputBox* box = nullptr;
        OnGui([&] {
            box = new WatchedInputBox(deleted);  // the toolkit deletes it after its fade
            box->fadeStep = 255;                 // in one step: these tests are about answers
            root.ShowModal(box);
            box->SetTitle(LocalizedText(L"New profile"));
            box->SetHint(LocalizedText(L"Name"));
            // The box gets a plain pointer to the fixture's member, which it uses to report its
            // answer.
            box->owner = &owner;
            box->commandId = kInputBoxBoxCommand;
            box->Show(1);
        });
        return box;
    }
    // Presses and releases at the button's centre. The place is worked out on the GUI thread and
    // in root coordinates, because the mouse messages go to the root's window and not to the
    // button.
    void Click(UIWindowsInputBox* box, int buttonId) {
        Vector2<int> at;
        OnGui([&] {
            UIWindowsButton* button = box->FindChild<UIWindowsButton>(buttonId);
            ASSERT_NE(button, nullptr);
            const Vector2<int> inRoot = button->GetPositionInRoot();
            at = {inRoot.x + button->size.x / 2, inRoot.y + button->size.y / 2};
        });
        Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        Post(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    // Takes the answers and leaves the list empty, so each case sees just its own. It runs on the
    // GUI thread because OnCommand fills the list there.
    std::vector<AnswerOwner::Answer> Answers() {
        std::vector<AnswerOwner::Answer> copy;
        OnGui([&] { copy = std::exchange(owner.answers, {}); });
        return copy;
    }

    controltest::CommandRoot root{kInputBoxLeft, kInputBoxTop, 800, 720};
    AnswerOwner owner;
    std::shared_ptr<std::atomic<bool>> deleted = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(InputBox, ShowsItsPartsInOrderWithTheEditReadyForTyping) {
    UIWindowsInputBox* box = Open();
    OnGui([&] {
        EXPECT_EQ(root.focusElement, box->Edit());
        // 800 x 720: three quarters wide, a third high, centred.
        EXPECT_EQ(box->size, Vector2<int>(600, 240));
        // Centring gives (800 - 600) / 2 = 100 and (720 - 240) / 2 = 240.
        EXPECT_EQ(box->position, Vector2<int>(100, 240));
        UIWindowsEdit* edit = box->Edit();
        UIWindowsButton* first = box->FindChild<UIWindowsButton>(UIWindowsInputBox::kFirstButtonId);
        UIWindowsButton* second = box->FindChild<UIWindowsButton>(UIWindowsInputBox::kSecondButtonId);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetText().GetText(), StringW(L"Cancel"));
        EXPECT_EQ(second->GetText().GetText(), StringW(L"OK"));
        // Title bar, then the edit, then the buttons, none over another.
        EXPECT_GE(edit->position.y, 60);
        EXPECT_GE(edit->size.y, 40);
        // The button's position is taken in the root, so the box's position is subtracted to
        // compare it with the edit's, which is relative to the box.
        EXPECT_LE(edit->position.y + edit->size.y, second->GetPositionInRoot().y - box->position.y);
        EXPECT_LT(first->GetPositionInRoot().x + first->size.x, second->GetPositionInRoot().x);
    });
    EXPECT_EQ(VisibleEditCount.load(), 1);
    // Ends the modal state directly, since this test gives no answer that would close the box.
    OnGui([&] { root.EndModal(box); });
}

TEST_F(InputBox, InASmallWindowTheEditKeepsItsRoom) {
    // The root must shrink before the box opens, as the box takes its size from it. Three quarters
    // of 500 is 375, but a third of 300 would be 100, so the expected height of 240 shows a lower
    // limit at work.
    OnGui([&] { root.SetSize({500, 300}, false); });
    UIWindowsInputBox* box = Open();
    OnGui([&] {
        EXPECT_EQ(box->size, Vector2<int>(375, 240));
        EXPECT_GE(box->Edit()->size.y, 40);
        root.EndModal(box);
    });
}

// A step: typed characters, a key pressed, or a button clicked.
struct InputBoxStep {
    const wchar_t* typed;
    int key;
    int button;
};

struct AnswerCase {
    const char* name;
    std::vector<InputBoxStep> steps;
    // In the order they are given; an empty list means the owner must hear nothing.
    std::vector<AnswerOwner::Answer> answers;
};

TEST_F(InputBox, TellsTheOwnerItsAnswerOnceAndGoes) {
    // Result 1 goes with Enter and the second button, and 0 with the first button, whose text
    // comes back empty even though \"Cy\" was typed.
    const AnswerCase cases[] = {
        {"Enter answers with the text",
         {{L"Anna", 0, 0}, {nullptr, VK_RETURN, 0}},
         {{kInputBoxBoxCommand, 1, L"Anna"}}},
        {"the second button answers with the text",
         {{L"Bo", 0, 0}, {nullptr, 0, 2}},
         {{kInputBoxBoxCommand, 1, L"Bo"}}},
        {"an empty name is still an answer", {{nullptr, VK_RETURN, 0}}, {{kInputBoxBoxCommand, 1, L""}}},
        {"the first button answers without text", {{L"Cy", 0, 0}, {nullptr, 0, 1}}, {{kInputBoxBoxCommand, 0, L""}}},
        {"Esc closes without an answer", {{L"Di\x1b", 0, 0}}, {}},
        {"a click after Enter is no second answer",
         {{L"Ed", 0, 0}, {nullptr, VK_RETURN, 0}, {nullptr, 0, 1}},
         {{kInputBoxBoxCommand, 1, L"Ed"}}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        UIWindowsInputBox* box = Open();
        for (const InputBoxStep& step : c.steps) {
            if (step.typed)
                Type(step.typed);
            else if (step.key)
                Post(WM_KEYDOWN, step.key);
            else
                Click(box, step.button);
        }
        // Checked before the wait for deletion: the answer is due as soon as the posted steps are
        // handled, while the box goes later, after its fade.
        EXPECT_EQ(Answers(), c.answers);
        EXPECT_TRUE(WaitUntil([&] { return deleted->load(); }));
        EXPECT_EQ(VisibleEditCount.load(), 0);
        // Focus must not stay on the deleted edit, or the next key would go to an element that no
        // longer exists.
        OnGui([&] { EXPECT_EQ(root.focusElement, nullptr); });
        EXPECT_EQ(root.log.Count(), 0u) << "the root hears nothing when the box has an owner";
    }
}

}  // namespace
