// The text edit in a real window: typing, caret moves and deletion from posted key messages, the
// length limit (SetText over it included), pasting from the real clipboard (long, empty and
// unterminated texts), Enter reporting to the owner, and the count of shown edits, which must
// follow what is on the screen even when a window hides its modal panel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "TreeSupport.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsEdit.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

constexpr int kEditLeft = 320;
constexpr int kEditTop = 620;
constexpr int kEditCommand = 4;

std::wstring Wide(const StringW& s) {
    return std::wstring(s.CStr(), s.length);
}

// Puts bytes on the clipboard as CF_TEXT, exactly as given (no zero is added); no bytes: empties it.
bool PutClipboardBytes(const std::string& bytes) {
    if (!OpenClipboard(nullptr))
        return false;
    bool ok = EmptyClipboard() != FALSE;
    if (ok && !bytes.empty()) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ok = block != nullptr;
        if (ok) {
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            ok = SetClipboardData(CF_TEXT, block) != nullptr;
            if (!ok)
                GlobalFree(block);
        }
    }
    CloseClipboard();
    return ok;
}

class Edit : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        auto owned = std::make_unique<UIWindowsEdit>();
        owned->commandId = kEditCommand;
        owned->position = {20, 20};
        owned->size = {360, 60};
        owned->flags |= ElementVisible;
        edit = root.AddChild(std::move(owned));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        Post(WM_LBUTTONDOWN, 0, MAKELPARAM(100, 50));
        Post(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
        OnGui([&] { ASSERT_EQ(root.focusElement, edit); });
    }
    void TearDown() override { root.Close(); }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam = 0) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, wParam, lParam));
        ASSERT_TRUE(root.FlushPosted());
    }
    void Type(const std::wstring& keys) {
        for (wchar_t ch : keys)
            Post(WM_CHAR, ch);
    }
    std::wstring Text() {
        std::wstring out;
        OnGui([&] { out = Wide(edit->GetText()); });
        return out;
    }
    unsigned Caret() {
        unsigned out = 0;
        OnGui([&] { out = edit->GetCaretPos(); });
        return out;
    }

    CommandRoot root{kEditLeft, kEditTop, 400, 100};
    UIWindowsEdit* edit = nullptr;
};

// A step: a typed text, or a key pressed.
struct Step {
    const wchar_t* typed;
    int key;
};

struct EditingCase {
    const char* name;
    std::vector<Step> steps;
    const wchar_t* text;
    unsigned caret;
};

TEST_F(Edit, TypingMovesTheCaretAndDeletesAroundIt) {
    const EditingCase cases[] = {
        {"typed text goes in order", {{L"abc", 0}}, L"abc", 3},
        {"typing after Left inserts", {{L"abc", 0}, {nullptr, VK_LEFT}, {nullptr, VK_LEFT}, {L"X", 0}}, L"aXbc", 2},
        {"Home then Delete removes the first", {{L"abc", 0}, {nullptr, VK_HOME}, {nullptr, VK_DELETE}}, L"bc", 0},
        {"Backspace removes before the caret", {{L"abc", 0}, {nullptr, VK_LEFT}, {nullptr, VK_BACK}}, L"ac", 1},
        {"End after Home goes to the end", {{L"abc", 0}, {nullptr, VK_HOME}, {nullptr, VK_END}, {L"d", 0}}, L"abcd", 4},
        {"Backspace at 0 changes nothing", {{L"ab", 0}, {nullptr, VK_HOME}, {nullptr, VK_BACK}}, L"ab", 0},
        {"Delete at the end changes nothing", {{L"ab", 0}, {nullptr, VK_DELETE}, {nullptr, VK_RIGHT}}, L"ab", 2},
        {"Left stops at 0", {{L"a", 0}, {nullptr, VK_LEFT}, {nullptr, VK_LEFT}, {L"b", 0}}, L"ba", 1},
        {"Esc, Tab and Enter are no text", {{L"a\x1b\tb\r", 0}}, L"ab", 2},
        // A character outside the basic plane is two code units, typed as two messages.
        {"Backspace removes a whole pair", {{L"a\xD83D\xDE00", 0}, {nullptr, VK_BACK}}, L"a", 1},
        {"Left and Right step over a pair",
         {{L"\xD83D\xDE00", 0}, {nullptr, VK_LEFT}, {L"b", 0}, {nullptr, VK_RIGHT}, {L"c", 0}},
         L"b\xD83D\xDE00"
         L"c",
         4},
        {"Delete removes a whole pair",
         {{L"\xD83D\xDE00"
           L"b",
           0},
          {nullptr, VK_HOME},
          {nullptr, VK_DELETE}},
         L"b",
         0},
        {"a lone second half is no text",
         {{L"a\xDE00"
           L"b",
           0}},
         L"ab",
         2},
    };
    for (const EditingCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnGui([&] { edit->SetText(L""); });
        for (const Step& step : c.steps) {
            if (step.typed)
                Type(step.typed);
            else
                Post(WM_KEYDOWN, step.key);
        }
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Caret(), c.caret);
    }
}

TEST_F(Edit, EditingKeysAreTakenAndOthersAreNot) {
    OnGui([&] {
        edit->SetText(L"ab");
        for (int key : {VK_BACK, VK_RETURN, VK_END, VK_HOME, VK_LEFT, VK_RIGHT, VK_DELETE})
            EXPECT_EQ(edit->OnKeyDown(key, false), 0) << key;
        EXPECT_EQ(edit->OnKeyDown(VK_F5, false), EventNotHandled);
        EXPECT_EQ(edit->OnKeyDown(VK_LEFT, true), EventNotHandled);  // a system key
        EXPECT_EQ(edit->OnChar(L'\x1b'), EventNotHandled);           // the root may close on Esc
        EXPECT_EQ(edit->OnChar(L'\t'), EventNotHandled);
    });
}

TEST_F(Edit, NothingGoesPastTheMaximumLength) {
    const std::wstring thirty(30, L'x');
    const std::wstring forty(40, L'y');
    // Longer than the limit: the first 30 characters (this once wrapped a count and never returned).
    OnGui([&] { edit->SetText(forty.c_str()); });
    EXPECT_EQ(Text(), forty.substr(0, 30));
    EXPECT_EQ(Caret(), 30u);

    OnGui([&] { edit->SetText(thirty.c_str()); });
    Type(L"z");
    EXPECT_EQ(Text(), thirty);

    OnGui([&] {
        edit->SetText(std::wstring(27, L'a').c_str());
        edit->SetCaretPos(1);
        edit->InsertText(L"bcdef");
    });
    EXPECT_EQ(Text(), L"abcd" + std::wstring(26, L'a'));
    EXPECT_EQ(Caret(), 4u);

    // A character of two code units that does not fit whole stays out whole.
    const std::wstring pair = L"\xD83D\xDE00";
    const std::wstring twentyNine(29, L'x');
    OnGui([&] { edit->SetText((twentyNine + pair + L"y").c_str()); });
    EXPECT_EQ(Text(), twentyNine);
    Type(pair);
    EXPECT_EQ(Text(), twentyNine);
    OnGui([&] {
        edit->SetText(std::wstring(28, L'x').c_str());
        edit->InsertText((L"y" + pair).c_str());
    });
    EXPECT_EQ(Text(), std::wstring(28, L'x') + L"y");
}

struct PasteCase {
    const char* name;
    std::string clipboard;  // bytes as they stand on the clipboard
    std::wstring text;      // in the edit afterwards, which held "ab" with the caret after "a"
};

// One test: the clipboard is shared by every process of the run.
TEST_F(Edit, PastesTheClipboardTextCutToWhatFits) {
    const PasteCase cases[] = {
        {"a short text", std::string("xyz", 4), L"axyzb"},
        {"an over-long text", std::string(40, 'q') + '\0', L"a" + std::wstring(28, L'q') + L"b"},
        {"an empty clipboard", std::string(), L"ab"},
        {"an empty text", std::string(1, '\0'), L"ab"},
        {"a text that ends before its block", std::string("hi\0junk", 7), L"ahib"},
        // A one-line edit holds no line breaks or tabs: each becomes a space.
        {"line breaks and a tab", std::string("x\r\ny\tz", 7), L"ax  y zb"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnGui([&] {
            edit->SetText(L"ab");
            edit->SetCaretPos(1);
        });
        ASSERT_TRUE(PutClipboardBytes(c.clipboard));
        Post(WM_PASTE, 0);
        EXPECT_EQ(Text(), c.text);
        // The edit closed the clipboard again.
        ASSERT_TRUE(OpenClipboard(nullptr));
        CloseClipboard();
    }
}

TEST_F(Edit, EnterReportsToTheOwnerAndGivesUpTheFocus) {
    Type(L"name");
    Post(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", edit, kEditCommand}}));
    OnGui([&] { EXPECT_EQ(root.focusElement, nullptr); });
    EXPECT_EQ(Text(), L"name");
}

TEST_F(Edit, TheCountOfShownEditsFollowsTheScreen) {
    EXPECT_EQ(VisibleEditCount.load(), 1);
    edit->Hide();
    EXPECT_EQ(VisibleEditCount.load(), 0);
    OnGui([&] { EXPECT_EQ(root.focusElement, nullptr); });  // hidden with the focus: gives it up
    edit->Show(0);
    EXPECT_EQ(VisibleEditCount.load(), 1);

    // An edit in a modal panel: hiding the window hides the panel, and the count drops at once.
    OnGui([&] {
        auto panel = std::make_unique<UIWindows>();
        panel->size = {300, 80};
        auto inner = std::make_unique<UIWindowsEdit>();
        inner->position = {10, 10};
        inner->size = {200, 40};
        inner->flags |= ElementVisible;
        panel->AddChild(std::move(inner));
        UIWindows* shown = panel.release();  // the toolkit owns a modal element
        root.ShowModal(shown);
        shown->Show(0);
    });
    EXPECT_EQ(VisibleEditCount.load(), 2);
    root.Hide();
    EXPECT_EQ(VisibleEditCount.load(), 0);
}

TEST_F(Edit, AnEditDeletedWhileShownLeavesTheCount) {
    EXPECT_EQ(VisibleEditCount.load(), 1);
    OnGui([&] { edit->Destroy(); });
    edit = nullptr;
    EXPECT_EQ(VisibleEditCount.load(), 0);
}

}  // namespace
