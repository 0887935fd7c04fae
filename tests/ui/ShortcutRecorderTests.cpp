// The shortcut recorder as a modal panel of a real window: a real key press (SendInput) recorded
// once, system keys and Esc recorded like others, the clear and close buttons, and the count of
// recorders that keeps the shortcut keys off until the last one has gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "support/KeyPress.h"
#include "ControlSupport.h"
#include "TreeSupport.h"
#include "support/WaitUntil.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRecordKeyShortcutWindow.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

constexpr int kShortcutRecorderLeft = 340;
constexpr int kShortcutRecorderTop = 560;
constexpr int kShortcutRecorderCommand = 9;
using Recorder = UIWindowsRecordKeyShortcutWindow;

class ShortcutRecorder : public testing::Test {
protected:
    void SetUp() override {
        ParkPointer();
        ShortcutRecorderActive = 0;
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }
    void TearDown() override { root.Close(); }

    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam = 0) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, wParam, lParam));
        ASSERT_TRUE(root.FlushPosted());
    }
    // In the creator's calling order.
    Recorder* Open() {
        Recorder* recorder = nullptr;
        OnGui([&] {
            recorder = new Recorder();  // the toolkit deletes it after its fade
            recorder->SetSize({500, 250}, false);
            root.ShowModal(recorder);
            recorder->commandId = kShortcutRecorderCommand;
            recorder->Show(1);
        });
        return recorder;
    }
    bool Gone() {
        return WaitUntil([&] {
            bool gone = false;
            GuiCall::On(&root, [&] { gone = root.modalElement == nullptr && root.previousModalElement == nullptr; });
            return gone;
        });
    }

    CommandRoot root{kShortcutRecorderLeft, kShortcutRecorderTop, 600, 320};
};

TEST_F(ShortcutRecorder, TakesTheFocusWhenShown) {
    Recorder* recorder = Open();
    OnGui([&] { EXPECT_EQ(root.focusElement, recorder); });
    EXPECT_EQ(ShortcutRecorderActive.load(), 1);
}

TEST_F(ShortcutRecorder, ARealKeyPressIsRecordedAndReportedOnce) {
    Recorder* recorder = Open();
    // Keys go to the active window: the GUI thread activates its own window. The X server may still
    // be moving its input focus and hand the foreground elsewhere, dropping a press, so each attempt
    // activates the window again and presses once it has kept the foreground for a moment; a press
    // that merely came late meets the fading panel, which swallows it.
    const auto activate = [&] {
        return WaitUntil([&] {
            HWND focused = nullptr;
            GuiCall::On(&root, [&] {
                SetForegroundWindow(root.hwnd);
                SetActiveWindow(root.hwnd);
                SetFocus(root.hwnd);
                focused = GetFocus();
            });
            if (GetForegroundWindow() != root.hwnd.load() || focused != root.hwnd.load())
                return false;
            Sleep(300);
            return GetForegroundWindow() == root.hwnd.load();
        });
    };
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        ASSERT_TRUE(activate());
        ASSERT_TRUE(PressKeyForReal('K'));
        heard = WaitUntil([&] { return root.log.Count() >= 1; }, 3000);
    }
    ASSERT_TRUE(heard);
    int recorded = 0;
    OnGui([&] { recorded = recorder->GetRecordedKey(); });
    EXPECT_EQ(recorded, 'K');
    // A second key while the panel fades out is nobody's shortcut.
    ASSERT_TRUE(PressKeyForReal('L'));
    ASSERT_TRUE(root.FlushPosted());
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", recorder, kShortcutRecorderCommand}}));
    EXPECT_TRUE(Gone());
    EXPECT_EQ(ShortcutRecorderActive.load(), 0);
}

TEST_F(ShortcutRecorder, RecordsEscAndSystemKeysLikeOthers) {
    struct KeyCase {
        UINT message;
        int key;
    };
    for (KeyCase c : {KeyCase{WM_KEYDOWN, VK_ESCAPE}, KeyCase{WM_SYSKEYDOWN, VK_F10}, KeyCase{WM_SYSKEYDOWN, 'A'}}) {
        SCOPED_TRACE(c.key);
        root.log.Clear();
        Recorder* recorder = Open();
        int recorded = 0;
        Post(c.message, c.key);
        OnGui([&] { recorded = recorder->GetRecordedKey(); });
        EXPECT_EQ(recorded, c.key);
        EXPECT_EQ(root.log.Count(), 1u);
        // The key's character (Esc's too, made by the message loop) is the panel's, not the
        // window's: nothing else closes.
        EXPECT_TRUE(Gone());
        EXPECT_FALSE(IsIconic(root.hwnd));
    }
}

TEST_F(ShortcutRecorder, ClearReportsNoKeyAndCloseReportsNothing) {
    struct ButtonCase {
        const char* name;
        int button;
        size_t reports;
    };
    for (ButtonCase c :
         {ButtonCase{"clear", Recorder::kClearCommand, 1}, ButtonCase{"close", Recorder::kCloseCommand, 0}}) {
        SCOPED_TRACE(c.name);
        root.log.Clear();
        Recorder* recorder = Open();
        int recorded = -1;
        OnGui([&] {
            UIWindowsButton* button = recorder->FindChild<UIWindowsButton>(c.button);
            ASSERT_NE(button, nullptr);
            button->Activate();
            recorded = recorder->GetRecordedKey();
        });
        EXPECT_EQ(recorded, 0);
        EXPECT_EQ(root.log.Count(), c.reports);
        EXPECT_TRUE(Gone());
        OnGui([&] { EXPECT_EQ(root.focusElement, nullptr); });
    }
}

// A switch user's switch presses the panel's buttons: it is neither recorded nor does it close the
// panel, while any other key still is.
TEST_F(ShortcutRecorder, ThePassedKeyIsNotRecordedAndTheButtonsStillWork) {
    Recorder* recorder = Open();
    OnGui([&] { recorder->passedKey = VK_F11; });
    Post(WM_KEYDOWN, VK_F11);
    Post(WM_CHAR, 'x');
    OnGui([&] {
        EXPECT_EQ(recorder->GetRecordedKey(), 0);
        EXPECT_EQ(root.modalElement, recorder) << "the switch closed the panel";
        recorder->FindChild<UIWindowsButton>(Recorder::kCloseCommand)->GazeActivate();
    });
    EXPECT_TRUE(Gone());
    EXPECT_EQ(root.log.Count(), 0u);

    recorder = Open();
    OnGui([&] { recorder->passedKey = VK_F11; });
    Post(WM_KEYDOWN, 'Q');
    OnGui([&] { EXPECT_EQ(recorder->GetRecordedKey(), 'Q'); });
    EXPECT_EQ(root.log.Count(), 1u);
    EXPECT_TRUE(Gone());
}

TEST_F(ShortcutRecorder, ShortcutKeysStayOffUntilTheLastRecorderHasGone) {
    Recorder* first = Open();
    Open();  // takes over while the first is still open
    EXPECT_EQ(ShortcutRecorderActive.load(), 2);
    ASSERT_TRUE(WaitUntil([&] {
        bool firstGone = true;
        GuiCall::On(&root, [&] { firstGone = root.previousModalElement != first && root.modalElement != first; });
        return firstGone;
    }));
    EXPECT_TRUE(WaitUntil([&] { return ShortcutRecorderActive.load() == 1; }));
    Post(WM_KEYDOWN, 'Q');
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(WaitUntil([&] { return ShortcutRecorderActive.load() == 0; }));
}

}  // namespace
