// Option boxes and their list popup in a real window: opening it by mouse and by gaze, paging,
// picking by mouse, keyboard and dwell with the choice reported exactly once, closing without a
// choice, the custom box whose owner builds the list, and what only a list may report. Then the
// popup's pages and layout, the selection rules, tiny boxes, and pixels of what is marked.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsOptionBox.h"

using namespace controltest;
using treetest::GuiCall;

namespace {

// These two are the window's top-left corner on the screen. The mouse tests work in window
// coordinates and never need them, while the gaze tests add them to reach screen coordinates.
constexpr int kOptionBoxLeft = 500;
constexpr int kOptionBoxTop = 150;
constexpr int kOptionBoxBoxCommand = 11;
const wchar_t* const kNames[] = {L"One", L"Two", L"Three", L"Four", L"Five", L"Six", L"Seven", L"Eight"};

// A window of 800 x 600 with a box of eight options (values 10 to 80) whose third is chosen. Its
// popup is 600 x 400, centred at (100, 100).
class OptionBoxWindow : public testing::Test {
protected:
    // The box is filled and given its choice before the root takes it over. The window must exist
    // before the box is shown, and the ASSERT on hwnd stops the set-up if it could not be created.
    void SetUp() override {
        ParkPointer();
        ASSERT_TRUE(FreeTheDwellOverlay());
        auto owned = std::make_unique<UIWindowsOptionBox>();
        owned->commandId = kOptionBoxBoxCommand;
        owned->position = {40, 40};
        owned->SetSize({400, 60}, false);
        owned->caption = LocalizedText(L"Number");
        for (int i = 0; i < 8; ++i)
            owned->AddOption(10 * (i + 1), LocalizedText(kNames[i]));
        owned->SetPopupTitle(LocalizedText(L"Numbers"));
        // This comes after the options are added because an unknown value leaves the selection as
        // it was. Value 30 is index 2, since the values are 10 * (index + 1).
        owned->SelectByValue(30);
        root.backgroundColor = {255, 255, 255, 255};
        // The root owns the box from here on. The member is a plain pointer for the tests and is
        // valid only as long as the root keeps its child.
        box = root.AddChild(std::move(owned));
        root.Show(ShowDefaultMode);
        ASSERT_NE(root.hwnd, nullptr);
        box->Show(0);
    }

    // Runs the body on the window's thread and waits for it, so results captured by reference can
    // be read straight afterwards. A failed ASSERT inside the body leaves only the body, and one
    // in this helper leaves only the helper; the test itself goes on.
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&root, body)); }
    // Takes window coordinates and returns only after the queue is flushed, so callers can check
    // the effect at once.
    void Post(UINT msg, int x, int y) {
        ASSERT_TRUE(PostMessageW(root.hwnd, msg, 0, MAKELPARAM(x, y)));
        ASSERT_TRUE(root.FlushPosted());
    }
    // Only posts, unlike Post. The caller flushes, which lets a test queue two keys back to back
    // before the window handles the first.
    void Key(int virtualKey) { ASSERT_TRUE(PostMessageW(root.hwnd, WM_KEYDOWN, virtualKey, 0)); }
    void Click(const Vector2<int>& p) {
        Post(WM_LBUTTONDOWN, p.x, p.y);
        Post(WM_LBUTTONUP, p.x, p.y);
    }
    Vector2<int> CentreOf(UIWindows* element) { return controltest::CentreOf(root, element); }
    // Null when nothing is modal and also when the modal element is not a list, because of the
    // dynamic_cast. The pointer is good only while the popup lives, so tests must not use it after
    // PopupGone.
    UIWindowsList* Popup() {
        UIWindowsList* list = nullptr;
        GuiCall::On(&root, [&] { list = dynamic_cast<UIWindowsList*>(root.modalElement); });
        return list;
    }
    // The popup fully shown, its current page alone in sight.
    bool Settled(UIWindowsList* list) {
        // Polls because fades run on the window's timers. The first condition compares addresses
        // only, so the list is not dereferenced unless it is still the modal element.
        return WaitUntil([&] {
            bool settled = false;
            GuiCall::On(&root, [&] {
                // Full opacity alone is not enough: the fade timer must be 0 too, so that no
                // further fade step can change the picture or the state after this returns.
                settled = root.modalElement == list && list->currentOpacity == 255 && list->fadeTimer == 0;
                for (size_t i = 0; settled && i < list->pages.size(); ++i) {
                    UIWindows* page = list->pages[i];
                    settled =
                        i == list->currentPage ? page->currentOpacity == 255 && page->fadeTimer == 0 : !page->IsShown();
                }
            });
            return settled;
        });
    }
    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. It can
    // therefore return null, and each caller asserts on the result before using it.
    UIWindowsList* OpenByClick() {
        Click(CentreOf(box));
        UIWindowsList* list = Popup();
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(Settled(list));
        }
        return list;
    }
    // Both pointers must be empty. A popup that is no longer modal but is still held as the
    // previous modal element does not count as gone.
    bool PopupGone() {
        return WaitUntil([&] {
            bool gone = false;
            GuiCall::On(&root, [&] { gone = root.modalElement == nullptr && root.previousModalElement == nullptr; });
            return gone;
        });
    }
    // The result is -1 when nothing is chosen, which cannot be mistaken for one of the values 10
    // to 80.
    int SelectedValue() {
        int value = -1;
        GuiCall::On(&root, [&] {
            if (const UIWindowsOptionBox::Option* option = box->GetSelectedOption())
                value = option->value;
        });
        return value;
    }
    // The index counts through the whole list, not within a page: index 6 is the first button of
    // the second page. An index past the end throws from at().
    UIWindowsButton* ItemButton(UIWindowsList* list, size_t index) {
        UIWindowsButton* button = nullptr;
        GuiCall::On(&root, [&] { button = list->items.at(index).button; });
        return button;
    }

    CommandRoot root{kOptionBoxLeft, kOptionBoxTop, 800, 600};
    UIWindowsOptionBox* box = nullptr;
    ActivationRecorder recorder;
};

TEST_F(OptionBoxWindow, OpeningShowsTheOptionsOnPagesOfSixWithTheChoiceMarked) {
    UIWindowsList* list = OpenByClick();
    ASSERT_NE(list, nullptr);
    OnGui([&] {
        EXPECT_EQ(list->GetSize(), Vector2<int>(600, 400));
        EXPECT_EQ(list->position, Vector2<int>(100, 100));
        EXPECT_TRUE(list->GetTitle().GetText() == L"Numbers");
        // Guards the accesses to item 6 below; on failure only this lambda is left.
        ASSERT_EQ(list->items.size(), 8u);
        EXPECT_TRUE(list->items[6].text == L"Seven");
        EXPECT_EQ(list->items[6].value, 70);
        // Eight items at six to a page give 6 + 2, so two pages.
        EXPECT_EQ(list->PageCount(), 2u);
        EXPECT_EQ(list->currentPage, 0u);
        EXPECT_TRUE(list->previousButton->IsShown());
        EXPECT_TRUE(list->nextButton->IsShown());
        EXPECT_NE(list->closeButton, nullptr);
        // Index 2 is the option with value 30 that SetUp selected, so the popup takes its first
        // mark from the box's choice.
        EXPECT_EQ(list->MarkedItem(), std::optional<size_t>(2));
        EXPECT_EQ(root.focusElement, list);
        EXPECT_EQ(list->owner, box);
    });
    // Opening is no choice: the owner hears nothing yet.
    EXPECT_EQ(root.log.Count(), 0u);
    // An activation and a command are recorded separately: the click on the box counts as its
    // activation although the command log is still empty.
    EXPECT_EQ(recorder.Activated(), std::vector<UIWindowsControl*>{box});
}

TEST_F(OptionBoxWindow, PagingStaysWithinThePagesAndAPickOnTheSecondPageIsReportedOnce) {
    UIWindowsList* list = OpenByClick();
    ASSERT_NE(list, nullptr);
    // Both centres are taken once and reused for all the turns, since the paging buttons stay in
    // place while the pages change.
    const Vector2<int> previous = CentreOf(list->previousButton);
    const Vector2<int> next = CentreOf(list->nextButton);
    struct Turn {
        Vector2<int> button;
        unsigned page;
    };
    // "<" on the first and ">" on the last page change nothing.
    for (const Turn& turn : {Turn{previous, 0}, Turn{next, 1}, Turn{next, 1}, Turn{previous, 0}, Turn{next, 1}}) {
        Click(turn.button);
        // Read right after the click, without waiting for the fade: the page number changes at
        // once, and only the pictures follow later.
        OnGui([&] { EXPECT_EQ(list->currentPage, turn.page); });
    }
    // The last turn ended on page 1, but that page may still be fading in. Waiting here makes sure
    // the item is clicked on a page that is alone in sight.
    ASSERT_TRUE(Settled(list));

    Click(CentreOf(ItemButton(list, 6)));
    EXPECT_EQ(SelectedValue(), 70);
    // Compares the entire log, so it checks the count and the source together: the report names
    // the box, not the list or the item's button, and carries the box's own command id.
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", box, kOptionBoxBoxCommand}}));
    ASSERT_TRUE(PopupGone());
    // Nothing comes after it, from the fading popup or from anything else.
    ASSERT_TRUE(treetest::LetTimersRun(root, 20, 10));
    EXPECT_EQ(root.log.Count(), 1u);
    const std::vector<UIWindowsControl*> activated = recorder.Activated();
    // The list also counts as activated by the pick, and a second entry would mean the pick went
    // through twice.
    EXPECT_EQ(std::count(activated.begin(), activated.end(), list), 1);
}

TEST_F(OptionBoxWindow, TheKeyboardMovesTheMarkAcrossPagesAndEnterPicksOnce) {
    UIWindowsList* list = OpenByClick();
    ASSERT_NE(list, nullptr);
    struct Step {
        int key;
        size_t marked;
        unsigned page;
    };
    // Each row builds on the state left by the one before, starting from mark 2 on page 0. Right
    // and Down both go one item on, Left and Up one back, with no wrap at either end. A page key
    // marks the first item of the page it turns to: Page Up goes from 7 to 0, Page Down from 0 to
    // 6.
    const Step steps[] = {
        {VK_RIGHT, 3, 0}, {VK_DOWN, 4, 0},  {VK_RIGHT, 5, 0}, {VK_RIGHT, 6, 1},  // the mark takes the page along
        {VK_RIGHT, 7, 1}, {VK_RIGHT, 7, 1},                                      // the last item stays marked
        {VK_PRIOR, 0, 0},                                                        // the mark follows the page
        {VK_LEFT, 0, 0},  {VK_NEXT, 6, 1},  {VK_UP, 5, 0},
    };
    for (const Step& step : steps) {
        Key(step.key);
        // Flushed after each key, so that every row is checked against its own key and not a later
        // one.
        ASSERT_TRUE(root.FlushPosted());
        OnGui([&] {
            EXPECT_EQ(list->MarkedItem(), std::optional<size_t>(step.marked)) << step.key;
            EXPECT_EQ(list->currentPage, step.page) << step.key;
        });
    }
    EXPECT_EQ(root.log.Count(), 0u);
    // Enter twice in a row: the second comes to a closing popup.
    Key(VK_RETURN);
    Key(VK_RETURN);
    ASSERT_TRUE(root.FlushPosted());
    // The last step, Up from item 6, left the mark on index 5, whose value is 10 * (5 + 1) = 60.
    EXPECT_EQ(SelectedValue(), 60);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", box, kOptionBoxBoxCommand}}));
    ASSERT_TRUE(PopupGone());
    // The popup held the focus while open and must not leave the root pointing at it once it has
    // gone.
    OnGui([&] { EXPECT_EQ(root.focusElement, nullptr); });
    EXPECT_EQ(root.log.Count(), 1u);
}

TEST_F(OptionBoxWindow, TheCloseButtonAndEscCloseThePopupWithoutAChoice) {
    // Both ways run in the same window, so the second round also shows that the box opens again
    // after a popup was closed without a choice.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "close button" : "Esc");
        UIWindowsList* list = OpenByClick();
        ASSERT_NE(list, nullptr);
        if (way == 0) {
            Click(CentreOf(list->closeButton));
        } else {
            // Esc is sent as the character 27 in WM_CHAR, so the Key helper, which posts
            // WM_KEYDOWN, does not serve here.
            ASSERT_TRUE(PostMessageW(root.hwnd, WM_CHAR, 27, 0));
            ASSERT_TRUE(root.FlushPosted());
        }
        // Needed before the next round too: while the popup is still modal, a click meant for the
        // box would not open a new one.
        ASSERT_TRUE(PopupGone());
    }
    EXPECT_EQ(root.log.Count(), 0u);
    EXPECT_EQ(SelectedValue(), 30);
}

TEST_F(OptionBoxWindow, ABoxWhoseMouseIsTakenAwayStandsUpAndOpensNothing) {
    const Vector2<int> centre = CentreOf(box);
    Post(WM_LBUTTONDOWN, centre.x, centre.y);
    // Runs on the window's thread because ReleaseCapture acts only on a capture held by the
    // calling thread. Windows sends the capture message before the call returns, so the box can be
    // checked on the very next line.
    OnGui([&] {
        ASSERT_TRUE(box->IsPressed());
        ::ReleaseCapture();  // as a menu or another window would take it
        EXPECT_FALSE(box->IsPressed());
    });
    // The button comes up over the box, which would normally complete a click, but the press it
    // belonged to was already cancelled.
    Post(WM_LBUTTONUP, centre.x, centre.y);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_TRUE(recorder.Activated().empty());
}

TEST_F(OptionBoxWindow, TheChoiceIsTakenOnlyFromAList) {
    UIWindowsCustomOptionBox* custom = nullptr;
    // Stands alone, outside the window: only its type matters, as a source that is not a list.
    UIWindowsButton other;
    OnGui([&] {
        custom = root.AddChild(std::make_unique<UIWindowsCustomOptionBox>());
        custom->commandId = 12;
        // Command id 1 from anything but a list chooses nothing and reports nothing.
        EXPECT_EQ(box->OnCommand(&other, UIWindowsFramedBox::kPopupCommand), EventNotHandled);
        EXPECT_EQ(custom->OnCommand(&other, UIWindowsFramedBox::kPopupCommand), EventNotHandled);
        EXPECT_EQ(box->OnCommand(nullptr, UIWindowsFramedBox::kPopupCommand), EventNotHandled);
        EXPECT_EQ(box->OnCommand(&other, 2), EventNotHandled);
        // Nor from a list in which nothing was picked.
        UIWindowsList unpicked(true);
        // The source is a list and the command id is right, so the empty selection alone is what
        // makes the box refuse it.
        EXPECT_EQ(box->OnCommand(&unpicked, UIWindowsFramedBox::kPopupCommand), EventNotHandled);
        EXPECT_TRUE(custom->valueText == L"");
    });
    EXPECT_EQ(SelectedValue(), 30);
    EXPECT_EQ(root.log.Count(), 0u);
}

// A window's code for a custom box: on the box's activation it builds a list of keys with the box
// as its owner, in the order the toolkit expects.
class KeyListOwner : public UIWindows {
public:
    // Called twice in the test. The first command comes from the activated box and opens the list;
    // the second comes from the same box once it has taken the picked text, and is only logged.
    int OnCommand(UIWindowsControl* source, int commandId) override {
        log.Add({"command", source, commandId});
        // The command is logged before this check, so the first one sees a count of 1. Without the
        // limit, the report of the choice would open another list.
        if (log.Count() == 1) {
            UIWindowsRoot* root = GetRoot();
            auto popup = std::make_unique<UIWindowsList>(true);
            // Dividing before multiplying gives 800 / 4 * 3 = 600 and 600 / 3 * 2 = 400, the same
            // size as the option box's own popup.
            popup->SetSize({root->size.x / 4 * 3, root->size.y / 3 * 2}, false);
            UIWindowsList* list = popup.release();  // the toolkit's once shown
            root->ShowModal(list);
            list->Clear();
            list->AddItem(1, LocalizedText(L"F1"), nullptr);
            list->AddItem(2, LocalizedText(L"F2"), nullptr);
            list->SetTitle(LocalizedText(L"Keys"));
            // The list must report to the box, not to this owner. Together with the popup command
            // id this lets the box recognise the pick, copy the text into its value and then tell
            // its own owner.
            list->owner = source;
            list->commandId = UIWindowsFramedBox::kPopupCommand;
            list->Show(ShowDefaultMode);
        }
        return 0;
    }
    ReportLog log;
};

TEST_F(OptionBoxWindow, ACustomBoxTakesTheTextPickedInItsOwnersList) {
    KeyListOwner* owner = nullptr;
    UIWindowsCustomOptionBox* custom = nullptr;
    OnGui([&] {
        owner = root.AddChild(std::make_unique<KeyListOwner>());
        custom = root.AddChild(std::make_unique<UIWindowsCustomOptionBox>());
        custom->commandId = 12;
        // Directs the box's commands to this element rather than the root, which is why the root's
        // log stays empty to the end.
        custom->owner = owner;
        custom->position = {40, 200};
        custom->size = {400, 60};
        // Starts at the first item's text, so picking the second one must visibly replace it.
        custom->valueText = L"F1";
        custom->Show(0);
    });
    Click(CentreOf(custom));
    EXPECT_EQ(owner->log.Reports(), (std::vector<Report>{{"command", custom, 12}}));
    UIWindowsList* list = Popup();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Settled(list));
    OnGui([&] { EXPECT_FALSE(list->previousButton->IsShown()); });
    Click(CentreOf(ItemButton(list, 1)));
    OnGui([&] { EXPECT_TRUE(custom->valueText == L"F2"); });
    // One command for opening and one for the pick; the later check makes sure closing the popup
    // adds no third.
    EXPECT_EQ(owner->log.Count(), 2u);
    ASSERT_TRUE(PopupGone());
    EXPECT_EQ(owner->log.Count(), 2u);
    EXPECT_EQ(root.log.Count(), 0u);
}

// ---- By gaze ----

class OptionBoxGaze : public OptionBoxWindow {
protected:
    // Gaze points are given in screen pixels. For example, (60, 70) in the window becomes (560,
    // 220).
    static Vector2<int> Screen(const Vector2<int>& windowPoint) {
        return {kOptionBoxLeft + windowPoint.x, kOptionBoxTop + windowPoint.y};
    }
    // The gaze goes in first and the root's tick runs last, on the window's thread, so the tick
    // works with the new point.
    void LookAndTick(const Vector2<int>& screenPoint, int ms = 200) {
        rig.Look(screenPoint, ms);
        rig.Pass();
        OnGui([&] { root.GazeTick(); });
    }
    // Needs two looks at the same point. The first starts the dwell, and the wait makes sure the
    // overlay belongs to this control. The clock then jumps to 300 ms after the dwell's own start,
    // however long the wait took, and the second look lets the control see that the time is up.
    void DwellOn(UIWindowsControl* control, const Vector2<int>& screenPoint) {
        LookAndTick(screenPoint);
        ASSERT_TRUE(WaitUntil([&] { return UIWindowsDwellOverlay::Instance()->IsOwner(control); }));
        Time started;
        OnGui([&] { started = control->dwell.StartTime(); });
        clock.Set(started + 300);
        LookAndTick(screenPoint, 30);
    }

    // Declared before the rig, so the test clock is in place when the rig is built and is still
    // there when the rig is destroyed.
    ScopedTestClock clock;
    GazeRig rig{EyeTracker::kActivateByDwell};
};

TEST_F(OptionBoxGaze, ADwellOpensThePopupAndADwellOnAnItemPicksItOnce) {
    // The box's dwell point is its left quarter point, the nearest of three to the gaze.
    DwellOn(box, Screen({60, 70}));
    // The gaze at (60, 70) is 20 pixels into the box, whose points lie at 100, 200 and 300; the
    // nearest is 100. The height is the middle of the box, 60 / 2 = 30.
    OnGui([&] { EXPECT_EQ(box->dwellPoint, Vector2<int>(100, 30)); });
    UIWindowsList* list = Popup();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Settled(list));
    EXPECT_EQ(root.log.Count(), 0u);

    // The popup itself takes no dwell: one on its title picks nothing.
    LookAndTick(Screen(CentreOf(list->title)));
    // LookAndTick is enough here: a control that accepted the gaze would already be dwelling after
    // one look.
    OnGui([&] { EXPECT_FALSE(list->IsDwelling()); });

    UIWindowsButton* four = ItemButton(list, 3);
    DwellOn(four, Screen(CentreOf(four)));
    EXPECT_EQ(SelectedValue(), 40);
    EXPECT_EQ(root.log.Reports(), (std::vector<Report>{{"command", box, kOptionBoxBoxCommand}}));
    ASSERT_TRUE(PopupGone());
    // The gaze stays where the item was: nothing more.
    clock.Advance(1000);
    LookAndTick(Screen(CentreOf(box)), 30);
    EXPECT_EQ(root.log.Count(), 1u);
    const std::vector<UIWindowsControl*> byGaze = recorder.GazeActivated();
    // The box was activated by the dwell that opened the popup, and the later look at it must not
    // add another.
    EXPECT_EQ(std::count(byGaze.begin(), byGaze.end(), box), 1);
    EXPECT_EQ(std::count(byGaze.begin(), byGaze.end(), list), 1);
}

// ---- The popup on its own ----

// A list as the option box builds it, 600 x 400, not in a window.
std::unique_ptr<UIWindowsList> DetachedList(int items) {
    auto list = std::make_unique<UIWindowsList>(true);
    list->SetSize({600, 400}, false);
    list->Show(0);
    // The names repeat after eight items, so a list of 13 has texts that occur twice; only the
    // values tell such items apart.
    for (int i = 0; i < items; ++i)
        list->AddItem(i, LocalizedText(kNames[i % 8]), nullptr);
    return list;
}

TEST(ListPopup, SixItemsFitOnOnePageAndTheSeventhAddsASecondWithPaging) {
    struct Case {
        int items;
        size_t pages;
        bool paging;
        int itemAreaX;  // inside the 1-pixel border
    };
    // Pages are the item count divided by six, rounded up: 7 gives 2 and 13 gives 3, while an
    // empty list has none at all. With paging, the item area starts 100 pixels further in to make
    // room for the previous-page button.
    const Case cases[] = {{0, 0, false, 1}, {1, 1, false, 1}, {6, 1, false, 1}, {7, 2, true, 101}, {13, 3, true, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        auto list = DetachedList(c.items);
        EXPECT_EQ(list->PageCount(), c.pages);
        // Both buttons exist even when there is nothing to turn; they are just not shown.
        EXPECT_EQ(list->previousButton->IsShown(), c.paging);
        EXPECT_EQ(list->nextButton->IsShown(), c.paging);
        EXPECT_EQ(list->itemArea->position.x, c.itemAreaX);
        // The border leaves 598 pixels. With paging, 100 go on each side, so the area is 398 wide.
        EXPECT_EQ(list->itemArea->size.x, 598 - 2 * (c.itemAreaX - 1));
        // The close button fills the 578-pixel bottom row alone, less its margin.
        EXPECT_EQ(list->closeButton->position, Vector2<int>(5, 0));
        EXPECT_EQ(list->closeButton->size, Vector2<int>(578 - 10, 80));
    }
}

TEST(ListPopup, AnEmptyListWithoutCloseButtonHasOnlyItsCommandButtons) {
    // Declared before the list, so it is destroyed after it and the command buttons never outlive
    // their listener.
    UIWindows listener;
    UIWindowsList list(false);
    list.SetSize({600, 400}, false);
    list.AddCommandButton(LocalizedText(L"New"), 21, &listener);
    list.AddCommandButton(LocalizedText(L"Delete"), 22, &listener);
    EXPECT_EQ(list.closeButton, nullptr);
    ASSERT_EQ(list.bottomPanel->ChildCount(), 2u);
    // Each of the two buttons gets half the row less a margin of 10 in total: 289 - 10 = 279.
    EXPECT_EQ(list.bottomPanel->Child(0)->size.x, 578 / 2 - 10);
    // The second button is centred at three quarters of the row: 433 - 139 = 294, each division
    // rounded down.
    EXPECT_EQ(list.bottomPanel->Child(1)->position.x, 578 * 3 / 4 - (578 / 2 - 10) / 2);
    EXPECT_EQ(list.PageCount(), 0u);
    EXPECT_TRUE(list.GetSelectedText() == L"");
}

TEST(ListPopup, ThePagesPlaceTheirButtonsAtFixedPercentPoints) {
    struct Case {
        int items;
        std::vector<Vector2<int>> centres;  // percent of the page
    };
    // Buttons fill the upper row first, then the lower. An uneven count puts the shorter row
    // below, centred: five items stand three over two.
    const Case cases[] = {
        {1, {{50, 50}}},
        {2, {{33, 50}, {66, 50}}},
        {3, {{33, 25}, {66, 25}, {50, 75}}},
        {4, {{33, 25}, {66, 25}, {33, 75}, {66, 75}}},
        {5, {{20, 25}, {50, 25}, {80, 25}, {33, 75}, {66, 75}}},
        {6, {{20, 25}, {50, 25}, {80, 25}, {20, 75}, {50, 75}, {80, 75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        auto list = DetachedList(c.items);
        UIWindows* page = list->pages.at(0);
        ASSERT_EQ(page->size, Vector2<int>(598, 238));
        for (size_t i = 0; i < c.centres.size(); ++i) {
            UIWindows* button = page->Child(i);
            ASSERT_NE(button, nullptr);
            // 30 % and 45 % of the page.
            EXPECT_EQ(button->size, Vector2<int>(179, 107));
            const int x = button->position.x + button->size.x / 2;
            const int y = button->position.y + button->size.y / 2;
            // One pixel of tolerance covers the integer rounding when a percent point is turned
            // into a left edge and the half width is added back. At 33 % the centre is 598 * 33 /
            // 100 = 197.
            EXPECT_NEAR(x, 598 * c.centres[i].x / 100, 1) << i;
            EXPECT_NEAR(y, 238 * c.centres[i].y / 100, 1) << i;
        }
    }
}

TEST(OptionSelection, ByValueOrByTextTheLastMatchingOptionIsSelected) {
    UIWindowsOptionBox box;
    box.AddOption(1, LocalizedText(L"Low"));
    box.AddOption(2, LocalizedText(L"Same"));
    box.AddOption(3, LocalizedText(L"Same"));
    box.AddOption(3, LocalizedText(L"High"));
    struct Case {
        const char* name;
        std::function<void()> select;
        int expected;  // the index selected afterwards, -1 for none
    };
    // The cases share one box and run in order, so each starts from the selection the last one
    // left. Value 3 belongs to indexes 2 and 3 and selects 3; the text "Same" at 1 and 2 selects
    // 2. The lower-case "same" finds nothing because case counts.
    const Case cases[] = {
        {"nothing at first", [] {}, -1},
        {"a value", [&] { box.SelectByValue(1); }, 0},
        {"an unknown value leaves it", [&] { box.SelectByValue(9); }, 0},
        {"a value two options share", [&] { box.SelectByValue(3); }, 3},
        {"a text two options share", [&] { box.SelectByText(L"Same"); }, 2},
        {"an unknown text leaves it", [&] { box.SelectByText(L"same"); }, 2},
    };
    for (const Case& c : cases) {
        c.select();
        const UIWindowsOptionBox::Option* option = box.GetSelectedOption();
        // The index is computed from the address, which works because the box hands out a pointer
        // into its own option vector, not a copy.
        EXPECT_EQ(option ? static_cast<int>(option - box.options.data()) : -1, c.expected) << c.name;
    }
    box.Clear();
    EXPECT_EQ(box.GetSelectedOption(), nullptr);
}

// ---- Tiny targets ----

TEST(FramedBoxDwell, TheDwellPointIsAQuarterPointOrTheMiddleEvenOnTinyBoxes) {
    struct Case {
        int width;
        int gazeX;
        int expectedX;
    };
    // At width 400 the points are 100, 200 and 300, with borders halfway between. A gaze at 249
    // still goes to 200, while 250 is equally far from 200 and 300 and goes to the right one. At
    // width 4 the quarter is 1, so the points are 1, 2 and 3.
    const Case cases[] = {
        {400, 60, 100},
        {400, 160, 200},
        {400, 249, 200},
        {400, 250, 300},
        {400, 900, 300},
        // Under 4 pixels the quarter points coincide: no division by zero, the one point there is.
        {0, 5, 0},
        {1, 0, 0},
        {2, -7, 0},
        {3, 2, 0},
        {4, 0, 1},
        {4, 3, 3},
    };
    for (const Case& c : cases) {
        UIWindowsCustomOptionBox box;
        box.size = {c.width, 40};
        Vector2<int> out;
        ASSERT_TRUE(box.GetDwellPoint({c.gazeX, 5}, out));
        // The height is half the box, 40 / 2 = 20, whatever the gaze's own height of 5.
        EXPECT_EQ(out, Vector2<int>(c.expectedX, 20)) << c.width << " at " << c.gazeX;
    }
}

TEST(FramedBoxDwell, TinyBoxesDrawAndTakeClicksWithoutHarm) {
    using namespace canvastest;
    for (int width : {1, 3, 9, 20}) {
        SCOPED_TRACE(width);
        UIWindowsOptionBox box;
        box.caption = LocalizedText(L"Caption");
        box.AddOption(1, LocalizedText(L"A long value"));
        box.SelectByValue(1);
        box.size = {width, width};
        Canvas canvas(20, 20);
        // The rectangle includes its last pixel, hence width - 1: a box of one pixel is drawn into
        // 0 to 0.
        box.Draw(canvas.context, Inclusive(0, 0, width - 1, width - 1));
        canvas.Finish();
        EXPECT_EQ(box.OnLButtonDown({0, 0}), 0);
        EXPECT_EQ(box.OnLButtonUp({0, 0}), 0);  // activates; without a window there is no popup
        EXPECT_FALSE(box.IsPressed());
    }
}

// ---- Pixels ----

// Columns 10 to 366 of a 400 x 60 box hold its texts; true where a column has ink.
std::vector<bool> InkedColumns(UIWindowsOptionBox& box) {
    // Sets the size itself, so any box can be passed in; the size stays changed afterwards.
    box.size = {400, 60};
    canvastest::Canvas canvas(400, 60);
    box.Draw(canvas.context, Inclusive(0, 0, 399, 59));
    canvastest::PixelGrid pixels = canvas.Finish();
    // Indexed by the pixel column itself. Columns outside the text area stay false, so the
    // triangle at the right is never taken for text.
    std::vector<bool> inked(400, false);
    for (int x = 10; x <= 366; ++x)
        for (int y = 10; y < 50; ++y)
            inked[x] = inked[x] || pixels.At(x, y).a > 128;
    return inked;
}

TEST(OptionBoxDrawing, AValueTooLongIsShrunkBesideTheCaptionNotOverIt) {
    UIWindowsOptionBox box;
    box.caption = LocalizedText(L"Language");
    box.AddOption(1, LocalizedText(L"Deutsch (Schweiz), a name far too long for the box"));
    // Taken before anything is selected, so the only ink is the caption's and its right end can be
    // measured.
    const std::vector<bool> captionOnly = InkedColumns(box);
    const int captionEnd =
        static_cast<int>(std::find(captionOnly.rbegin(), captionOnly.rend(), true) - captionOnly.rbegin());
    // The reverse search counted the clear columns at the right end. If the last inked column is
    // 90, there are 309 after it, and 399 - 309 gives 90 again.
    const int captionRight = 399 - captionEnd;
    // Makes sure a caption was really drawn. With no ink at all the result would be -1 and the gap
    // check below would mean nothing.
    ASSERT_GT(captionRight, 30);
    box.SelectByValue(1);
    const std::vector<bool> both = InkedColumns(box);
    // A gap of clear columns after the caption, then the value up to the text's right edge.
    for (int x = captionRight + 2; x < captionRight + 8; ++x)
        EXPECT_FALSE(both[x]) << x;
    // The shrunken value must still fill a good part of the width; without this, a value that was
    // left out would pass the gap check.
    EXPECT_TRUE(std::count(both.begin() + captionRight + 8, both.end(), true) > 100);
    // Any of the last few columns will do, because the final glyph need not reach the text's edge
    // exactly.
    EXPECT_TRUE(both[362] || both[363] || both[364] || both[365]);
}

using namespace canvastest;

TEST(ListPopupDrawing, OnlyTheMarkedItemWearsTheRing) {
    // The first item, one inside the first page, and the last item, which is on the second page.
    for (size_t marked : {size_t{0}, size_t{4}, size_t{7}}) {
        SCOPED_TRACE(marked);
        auto list = DetachedList(8);
        list->MarkItem(marked);
        const unsigned page = static_cast<unsigned>(marked / UIWindowsList::kItemsPerPage);
        // MarkItem has to turn to the item's page by itself: item 7 is on page 7 / 6 = 1.
        // Otherwise the loop below would look for buttons that are not drawn.
        ASSERT_EQ(list->currentPage, page);
        Canvas canvas(600, 400);
        list->DrawTree(canvas.context, Inclusive(0, 0, 599, 399));
        PixelGrid pixels = canvas.Finish();
        // Visits only the items on the drawn page, ending at the eighth: for page 1 that is items
        // 6 and 7.
        for (size_t i = page * 6; i < std::min<size_t>(8, page * 6 + 6); ++i) {
            UIWindowsButton* button = list->items[i].button;
            const Vector2<int> at = button->GetPositionInRoot();
            // The ring's left side, half way down: black on the marked item, the face elsewhere.
            const Color32i ring = pixels.At(at.x + 9, at.y + button->size.y / 2);
            const Color32i expected = i == marked ? kBlack : Color32i(109, 137, 141, 255);
            EXPECT_TRUE(screentest::Near(ring, expected, 10)) << i;
        }
    }
}

// A frame colour with alpha 0 stands for no frame. The highlight level runs from 0 to 255.
struct BoxStateCase {
    const char* name;
    bool enabled;
    bool pressed;
    uint8_t highlight;
    Color32i frame;
};

TEST(OptionBoxDrawing, TheFrameShowsTheStateAndTheChosenValueStandsAtTheRight) {
    // Pressed and disabled are both tested at full highlight, so the rows also show that each of
    // these states overrides the highlight colour.
    const BoxStateCase cases[] = {
        {"at rest: no frame", true, false, 0, kClear},
        {"highlighted", true, false, 255, Color32i(155, 211, 218, 255)},
        {"pressed", true, true, 255, Color32i(77, 105, 109, 255)},
        {"disabled", false, false, 255, Color32i(128, 128, 128, 255)},
    };
    for (const BoxStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool chosen : {false, true}) {
            UIWindowsOptionBox box;
            box.caption = LocalizedText(L"Size");
            box.AddOption(1, LocalizedText(L"Large"));
            if (chosen)
                box.SelectByValue(1);
            box.SetEnabled(c.enabled);
            // State and highlight are set directly, which gives the final picture without a mouse,
            // a window or a running fade.
            box.pressed = c.pressed;
            box.highlightLevel = c.highlight;
            box.size = {400, 60};
            Canvas canvas(400, 60);
            box.Draw(canvas.context, Inclusive(0, 0, 399, 59));
            PixelGrid pixels = canvas.Finish();
            // Two pixels in from the left edge and half way down, a spot that only the frame
            // covers.
            const Color32i frame = pixels.At(2, 30);
            EXPECT_EQ(frame.a, c.frame.a);
            // Where no frame is expected the alpha check is enough, since the colour of a fully
            // transparent pixel says nothing.
            if (c.frame.a != 0) {
                EXPECT_TRUE(screentest::Near(frame, c.frame, 2));
            }
            // The triangle: black just above the middle at x = inner right - h / 4.
            EXPECT_TRUE(screentest::Near(pixels.At(394 - 50 / 4, 28), kBlack, 40));
            // The caption at the left; the value right-aligned before the triangle, only when chosen.
            auto inkIn = [&](int from, int to) {
                for (int y = 10; y < 50; ++y)
                    for (int x = from; x < to; ++x)
                        if (pixels.At(x, y).a > 128)
                            return true;
                return false;
            };
            EXPECT_TRUE(inkIn(10, 60));
            // The same columns must be empty without a choice and inked with one, so the ink there
            // can only come from the value.
            EXPECT_EQ(inkIn(300, 367), chosen);
            // These eight columns stay clear in both cases and keep the value apart from the
            // triangle.
            EXPECT_FALSE(inkIn(367, 375));
        }
    }
}

}  // namespace
