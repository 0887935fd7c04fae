// Controls operated by mouse and keyboard in a real window: the highlight that follows the mouse
// and fades out in 20 ms steps, a button's press and release, keyboard activation, where the
// commands and the two activation lists go, and a button's flash on its 20 ms timer.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlSupport.h"
#include "ScreenGrab.h"
#include "TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsControl.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

// The window covers screen points (300, 600) to (599, 799), clear of where ParkPointer leaves the
// real pointer at (1910, 1070). The mouse input is posted instead. The left and top values also
// turn window points into screen points when a pixel is read back from the screen.
constexpr int kControlInputLeft = 300;
constexpr int kControlInputTop = 600;
constexpr int kControlInputCommand = 7;

// A button that notes its highlight and flash levels on every tick of their timers.
class TickNotingButton : public UIWindowsButton {
public:
    // The ids are compared before the base class runs, because the last tick of a fade or flash
    // sets the timer field back to 0. Compared afterwards, that tick would no longer match and the
    // final level, 0, would be missing from the lists. A field of 0 means no timer is running, so
    // it must not match.
    int OnTimer(int timerId) override {
        const bool highlightTick = highlightTimer != 0 && timerId == highlightTimer;
        const bool flashTick = flashTimer != 0 && timerId == flashTimer;
        int result = UIWindowsButton::OnTimer(timerId);
        if (highlightTick)
            highlightLevels.push_back(highlightLevel);
        if (flashTick)
            flashLevels.push_back(flashLevel);
        return result;
    }
    std::vector<int> highlightLevels;
    std::vector<int> flashLevels;
};

// The root owns the button, and the fixture keeps only a plain pointer to it. Members are
// destroyed in reverse order, so the recorder leaves the two activation lists before the root
// closes its window.
class ControlInput : public testing::Test {
protected:
    // The button is set up directly because the window does not exist until Show. From then on the
    // tests touch the tree through OnGui. If the window is missing, the fatal check here keeps the
    // test body from running.
    void SetUp() override {
        ParkPointer();
        auto ownedButton = std::make_unique<TickNotingButton>();
        ownedButton->commandId = kControlInputCommand;
        ownedButton->position = {50, 50};
        ownedButton->size = {200, 100};
        ownedButton->flags |= ElementVisible;
        button = root.AddChild(std::move(ownedButton));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
    }

    // Bodies capture the test's locals by reference, and the tests use the results straight after
    // the call. A fatal check inside a body or in this helper ends only that function, not the
    // test.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    // Posted as the system posts mouse input, then waited for.
    void PostMouse(UINT msg, int x, int y) {
        // The point is packed as window coordinates, x in the low word and y in the high word. The
        // flush that follows posts a marker behind this message, so once the marker is seen the
        // mouse message has been handled.
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, 0, MAKELPARAM(x, y)));
        ASSERT_TRUE(root.FlushPosted());
    }

    CommandRoot root{kControlInputLeft, kControlInputTop, 300, 200};
    TickNotingButton* button = nullptr;
    ActivationRecorder recorder;
};

TEST_F(ControlInput, TheMouseLightsAControlUpAndLeavingFadesItInNineTicks) {
    PostMouse(WM_MOUSEMOVE, 100, 100);
    OnGui([&] {
        EXPECT_EQ(button->highlightLevel, 255);
        EXPECT_TRUE(button->HasControlFlag(ControlHovered));
        EXPECT_TRUE(button->HasControlFlag(ControlInHoverList));
        EXPECT_EQ(root.hoverList, std::vector<UIWindows*>{button});
    });

    // This point is left of and above the button, which starts at (50, 50).
    PostMouse(WM_MOUSEMOVE, 10, 10);  // still in the window, off the button
    OnGui([&] {
        EXPECT_FALSE(button->HasControlFlag(ControlHovered));
        EXPECT_NE(button->highlightTimer, 0);
    });
    // The timer field is read on the GUI thread at each poll. It starts as -1 so that a call that
    // did not run is not mistaken for a finished fade.
    ASSERT_TRUE(WaitUntil([&] {
        int timer = -1;
        GuiCall::On(&root, [&] { timer = button->highlightTimer; });
        return timer == 0;
    }));
    // Each tick takes 30 off the level: 255 gives 225, and so on down to 15. The ninth tick would
    // give -15 and stops at 0 instead.
    OnGui([&] { EXPECT_EQ(button->highlightLevels, (std::vector<int>{225, 195, 165, 135, 105, 75, 45, 15, 0})); });
}

// Hovering and highlighting are separate: with command id 0 the control still learns that the
// mouse is over it, but it neither lights up nor joins the root's hover list.
TEST_F(ControlInput, AControlWithoutCommandIdIsNeverHighlighted) {
    OnGui([&] { button->commandId = 0; });
    PostMouse(WM_MOUSEMOVE, 100, 100);
    OnGui([&] {
        EXPECT_TRUE(button->HasControlFlag(ControlHovered));
        EXPECT_EQ(button->highlightLevel, 0);
        EXPECT_TRUE(root.hoverList.empty());
    });
}

TEST_F(ControlInput, HidingAHighlightedControlDropsItsHighlight) {
    PostMouse(WM_MOUSEMOVE, 100, 100);
    PostMouse(WM_MOUSEMOVE, 10, 10);  // the fade runs
    // Hide and the checks share one GUI call, so no timer tick can come between them and finish
    // the fade in Hide's place.
    OnGui([&] {
        ASSERT_NE(button->highlightTimer, 0);
        button->Hide();
        EXPECT_EQ(button->highlightLevel, 0);
        EXPECT_EQ(button->highlightTimer, 0);
        EXPECT_EQ(button->controlFlags & (ControlHovered | ControlInHoverList), 0);
        EXPECT_TRUE(root.hoverList.empty());
    });
}

struct ClickCase {
    const char* name;
    Vector2<int> down;  // window points; the button spans (50, 50) to (249, 149)
    Vector2<int> up;
    bool enabled;
    bool locked;
    bool activates;
};

// One button serves all rows, so its enabled and locked states are set anew each time. The root's
// log is cleared for each row but the recorder is not, which is why the recorder ends with two
// entries, one for each activating row.
TEST_F(ControlInput, AButtonActivatesWhenTheReleaseComesInsideIt) {
    const ClickCase cases[] = {
        {"press and release inside", {100, 100}, {240, 140}, true, false, true},
        {"release outside only stands the button up again", {100, 100}, {280, 20}, true, false, false},
        {"the settings lock does not stop the mouse", {100, 100}, {120, 90}, true, true, true},
        {"a disabled button ignores the click", {100, 100}, {120, 90}, false, false, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        root.log.Clear();
        OnGui([&] {
            button->SetEnabled(c.enabled);
            button->SetLocked(c.locked);
        });
        PostMouse(WM_LBUTTONDOWN, c.down.x, c.down.y);
        // An enabled button takes the capture on the press. That is how a release at (280, 20),
        // outside its area, still reaches it and clears the pressed state.
        OnGui([&] {
            EXPECT_EQ(button->HasButtonFlag(ButtonPressed), c.enabled);
            EXPECT_EQ(root.captureElement, c.enabled ? button : nullptr);
        });
        PostMouse(WM_LBUTTONUP, c.up.x, c.up.y);
        OnGui([&] {
            EXPECT_FALSE(button->HasButtonFlag(ButtonPressed));
            EXPECT_EQ(root.captureElement, nullptr);
        });
        if (c.activates)
            EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", button, kControlInputCommand}}));
        else
            EXPECT_EQ(root.log.Count(), 0u);
    }
    // Mouse activations are announced on the list for mouse, touch and keyboard only.
    EXPECT_EQ(recorder.Activated(), (std::vector<UIWindowsControl*>{button, button}));
    EXPECT_TRUE(recorder.GazeActivated().empty());
}

// The state is checked only after the release, so the test does not fix whether disabling or the
// release ends the press. Either way, no command may be reported.
TEST_F(ControlInput, AButtonDisabledWhilePressedLetsTheMouseGo) {
    PostMouse(WM_LBUTTONDOWN, 100, 100);
    OnGui([&] { button->SetEnabled(false); });
    PostMouse(WM_LBUTTONUP, 100, 100);
    OnGui([&] {
        EXPECT_FALSE(button->HasButtonFlag(ButtonPressed));
        EXPECT_EQ(root.captureElement, nullptr);
    });
    EXPECT_EQ(root.log.Count(), 0u);
}

TEST_F(ControlInput, AButtonHiddenWhilePressedDoesNotActivateOnTheRelease) {
    PostMouse(WM_LBUTTONDOWN, 100, 100);
    // The capture must be gone as soon as Hide returns, before any release arrives. The later
    // release then finds no pressed button to activate.
    OnGui([&] {
        button->Hide();
        EXPECT_EQ(root.captureElement, nullptr);
    });
    PostMouse(WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(root.log.Count(), 0u);
}

// The mouse capture can be taken from a pressed button without a release: another window of the
// program takes it, a dialog or menu cancels the mode, or the capture is simply let go.
TEST_F(ControlInput, AButtonThatLosesTheMouseStandsUpAndLeavesTheNextClickAlone) {
    // It differs from the first button's 7, so the log tells which of the two took the click. This
    // button spans (10, 160) to (289, 189), below the first one, which ends at y 149.
    constexpr int kOtherCommand = 8;
    auto ownedOther = std::make_unique<UIWindowsButton>();
    ownedOther->commandId = kOtherCommand;
    ownedOther->position = {10, 160};
    ownedOther->size = {280, 30};
    UIWindowsButton* other = nullptr;
    OnGui([&] {
        other = root.AddChild(std::move(ownedOther));
        other->Show(0);
        button->Show(0);  // drawn at full opacity, as a window shows its controls
    });
    struct Case {
        const char* name;
        // The mouse capture belongs to a thread, so these calls affect the root's window only when
        // made on the thread that owns it.
        void (*takeAway)(HWND window);  // on the GUI thread
    };
    const Case cases[] = {
        {"another window takes the mouse",
         [](HWND) {
             // The window is created on the GUI thread because a thread can give the capture only
             // to a window of its own. It is never shown.
             HWND taker =
                 CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
             ::SetCapture(taker);
             DestroyWindow(taker);
         }},
        {"a dialog or menu cancels the mode", [](HWND window) { SendMessageW(window, WM_CANCELMODE, 0, 0); }},
        {"the capture is let go", [](HWND) { ::ReleaseCapture(); }},
    };
    // 8 pixels in from the button's edge: the wide dark frame of a pressed button, the shaded face
    // of one that is not.
    auto showsPressed = [&](bool pressed) {
        // With the default colours, the pressed frame is half of each channel of the background
        // (155, 211, 218). The other colour is the unlit face, about half way from that background
        // to the fill (64, 64, 64).
        const Color32i expected = pressed ? Color32i{77, 105, 109, 255} : Color32i{109, 137, 141, 255};
        // The second callback invalidates the root so that it is painted again during the wait.
        return screentest::WaitForScreen(
            [&] {
                return screentest::Near(
                    screentest::ScreenGrab(kControlInputLeft + 58, kControlInputTop + 100, 1, 1).At(0, 0), expected);
            },
            [&] { GuiCall::On(&root, [&] { root.Invalidate(); }); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.log.Clear();
        PostMouse(WM_LBUTTONDOWN, 100, 100);
        OnGui([&] {
            // GetCapture answers for the calling thread only, so it has to be asked on the GUI
            // thread.
            EXPECT_EQ(GetCapture(), root.hwnd.load());
            EXPECT_TRUE(button->HasButtonFlag(ButtonPressed));
        });
        // Seeing the pressed look on the screen first makes the later check prove a repaint, not a
        // button that was never drawn pressed.
        EXPECT_TRUE(showsPressed(true));

        OnGui([&] {
            c.takeAway(root.hwnd);
            EXPECT_FALSE(button->HasButtonFlag(ButtonPressed));
            EXPECT_EQ(root.captureElement, nullptr);
        });
        EXPECT_TRUE(showsPressed(false));
        // The click at (100, 175) falls on the other button. Had the root kept its old capture
        // element, the click would have gone to the first button. The exact log also shows that
        // losing the capture reported no command 7.
        PostMouse(WM_LBUTTONDOWN, 100, 175);
        PostMouse(WM_LBUTTONUP, 100, 175);
        EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", other, kOtherCommand}}));
    }
}

// Takes Enter as the keyboard's way of activating it.
class EnterKeyControl : public UIWindowsControl {
public:
    int OnKeyDown(int virtualKey, bool) override {
        if (virtualKey != VK_RETURN)
            return EventNotHandled;
        Activate();
        return 0;
    }
};

TEST_F(ControlInput, AKeyboardActivationReachesTheRootAndTheList) {
    auto ownedKeys = std::make_unique<EnterKeyControl>();
    ownedKeys->commandId = 12;
    EnterKeyControl* keys = nullptr;
    // The control gets no position or size: keys go to the root's focus element, wherever it lies.
    OnGui([&] {
        keys = root.AddChild(std::move(ownedKeys));
        keys->Show(0);
        root.focusElement = keys;
    });
    // The letter comes first and must leave no trace: the log below has to hold the Enter
    // activation alone.
    ASSERT_TRUE(PostMessageW(root.hwnd, WM_KEYDOWN, 'A', 0));
    ASSERT_TRUE(PostMessageW(root.hwnd, WM_KEYDOWN, VK_RETURN, 0));
    ASSERT_TRUE(root.FlushPosted());
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", keys, 12}}));
    EXPECT_EQ(recorder.Activated(), std::vector<UIWindowsControl*>{keys});

    // Disabling the focus element takes the focus from it.
    OnGui([&] {
        keys->SetEnabled(false);
        EXPECT_EQ(root.focusElement, nullptr);
    });
}

// An owner that takes gaze commands apart from the others.
class GazeAwareOwner : public UIWindows {
public:
    int OnCommand(UIWindowsControl* source, int commandId) override {
        log.Add({"command", source, commandId});
        return 0;
    }
    int OnGazeCommand(UIWindowsControl* source, int commandId) override {
        log.Add({"gaze", source, commandId});
        // The base class hands a gaze command on to OnCommand, so one gaze activation leaves two
        // entries here, "gaze" and then "command".
        return UIWindows::OnGazeCommand(source, commandId);
    }
    ReportLog log;
};

TEST_F(ControlInput, TheOwnerHearsTheCommandsAndAGazeActivationComesAsGazeFirst) {
    GazeAwareOwner* owner = nullptr;
    OnGui([&] {
        owner = root.AddChild(std::make_unique<GazeAwareOwner>());
        // With an owner set, the button reports there instead of to the root, whose log must stay
        // empty.
        button->owner = owner;
        button->Activate();
        button->GazeActivate();
        // A control blocked for the gaze ignores gaze activation altogether.
        button->gazeBlocked = true;
        button->GazeActivate();
    });
    EXPECT_EQ(owner->log.Reports(), (std::vector<Report>{{"command", button, kControlInputCommand},
                                                         {"gaze", button, kControlInputCommand},
                                                         {"command", button, kControlInputCommand}}));
    EXPECT_EQ(root.log.Count(), 0u);
    // The gaze activation also ends in OnCommand, yet it is announced only on the gaze list.
    EXPECT_EQ(recorder.Activated(), std::vector<UIWindowsControl*>{button});
    EXPECT_EQ(recorder.GazeActivated(), std::vector<UIWindowsControl*>{button});
}

TEST_F(ControlInput, AFlashRisesAndFallsOnTwentyMillisecondTicks) {
    OnGui([&] {
        button->StartFlash();
        EXPECT_NE(button->flashTimer, 0);
        EXPECT_TRUE(button->HasButtonFlag(ButtonFlashRising));
    });
    ASSERT_TRUE(WaitUntil([&] {
        int timer = -1;
        GuiCall::On(&root, [&] { timer = button->flashTimer; });
        return timer == 0;
    }));
    // The level moves by 10 a tick and is held at both ends: 250 goes to 255, not 260, then 245
    // falls to 5 and on to 0, not -5. That makes 52 ticks, a little over a second.
    std::vector<int> expected;
    for (int level = 10; level <= 250; level += 10)
        expected.push_back(level);
    expected.push_back(255);
    for (int level = 245; level >= 5; level -= 10)
        expected.push_back(level);
    expected.push_back(0);
    OnGui([&] {
        EXPECT_EQ(button->flashLevels, expected);
        EXPECT_EQ(button->buttonFlags & (ButtonFlashRising | ButtonFlashFalling), 0);
    });

    // Hiding stops a running flash where it is; the next flash starts its timer again.
    OnGui([&] {
        button->StartFlash();
        button->Hide();
        EXPECT_EQ(button->flashTimer, 0);
        // The rising flag outlives the timer, so StartFlash must start a timer even when the flag
        // is already set.
        EXPECT_TRUE(button->HasButtonFlag(ButtonFlashRising));
        button->Show(0);
        button->StartFlash();
        EXPECT_NE(button->flashTimer, 0);
    });
}

}  // namespace
