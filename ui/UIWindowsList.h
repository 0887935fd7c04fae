// The popup in which the user picks one entry out of many with big targets: a title bar, pages of
// up to six large item buttons laid out in percent of the page, "<" and ">" buttons that page
// through them (only with more than one page), an optional close button and extra command buttons.
// It is a modal element of its root: the creator makes one per use, sizes it, hands it to
// `UIWindowsRoot::ShowModal`, fills it and shows it; the toolkit deletes it after it has faded out.
//
// Picking an item (mouse, gaze or keyboard) reports once to the owner through
// OnCommand(list, commandId), while `GetSelectedText` still answers, and then closes the popup.
// While shown it takes the root's keyboard focus: the arrow keys move a mark over the items (paging
// with it), Page Up and Page Down page, Enter or Space picks the marked item, Esc closes.
//
// GUI thread only, like every element.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsControl.h"

class UIWindowsStatic;

// An item of the list: a big button that can carry the list's mark.
class UIWindowsListItemButton : public UIWindowsButton {
public:
    void Draw(RenderContext* context, const Rect<int>& rect) override;
    void SetMarked(bool value);

    bool marked = false;
};

class UIWindowsList : public UIWindowsControl {
public:
    // Command ids of the list's own buttons.
    static constexpr int kPreviousCommand = 1;
    static constexpr int kNextCommand = 2;
    static constexpr int kCloseCommand = 3;
    static constexpr int kItemCommand = 4;
    static constexpr size_t kItemsPerPage = 6;

    struct Item {
        int32_t value;
        StringW text;                     // resolved when the item was added
        UIWindowsListItemButton* button;  // owned by its page
        bool textFromUser = false;        // a text the user gave (LocalizedText::FromUser)
    };

    explicit UIWindowsList(bool withCloseButton);
    ~UIWindowsList() override;

    int OnShow() override;
    int OnKeyDown(int virtualKey, bool systemKey) override;
    int OnChar(wchar_t ch) override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnGazeCommand(UIWindowsControl* source, int commandId) override;
    // The title and the item picked.
    ControlUsage DescribeUsage() override;

    // Deletes the pages with their buttons and forgets the items.
    virtual void Clear();
    // image is copied; the caller keeps its own.
    virtual void AddItem(int value, const LocalizedText& text, const Image* image);
    virtual void SetTitle(const LocalizedText& title);
    virtual const LocalizedText& GetTitle();

    // A button in the bottom row that tells listener directly; the list stays open.
    void AddCommandButton(const LocalizedText& text, int commandId, UIWindows* listener);
    // The text of the item picked; empty before a pick.
    StringW GetSelectedText() const;
    bool HasSelection() const { return selectedItem.has_value(); }
    // The pick was made by gaze (not by mouse or keyboard).
    bool WasChosenByGaze() const { return chosenByGaze_; }
    void ArrangePage(UIWindows* page);
    // Fades the current page in and the others out, sliding in the direction of paging.
    void ShowPage(int direction);
    // Marks item index (the keyboard starts from it) and turns to its page.
    void MarkItem(size_t index);
    std::optional<size_t> MarkedItem() const { return marked; }
    size_t PageCount() const { return pages.size(); }

    std::vector<Item> items;
    std::vector<UIWindows*> pages;  // children of the item area
    unsigned currentPage = 0;
    std::optional<size_t> selectedItem;  // index into items

    UIWindowsStatic* title = nullptr;  // children
    UIWindows* bottomPanel = nullptr;
    UIWindowsButton* closeButton = nullptr;  // null without the close button
    UIWindowsButton* previousButton = nullptr;
    UIWindowsButton* nextButton = nullptr;
    UIWindows* itemArea = nullptr;

private:
    // Reports the item to the owner once and closes; later picks of a closing list are ignored.
    void Choose(UIWindowsControl* source, bool byGaze);
    void TurnPage(int direction);
    void MoveMark(int delta);
    void SetMark(std::optional<size_t> index);
    void ShowPagingButtons();
    void CloseSelf();
    UIWindowsButton* NewBottomButton(const LocalizedText& text, int commandId, UIWindows* listener);
    bool IsCurrentModal();

    bool chosenByGaze_ = false;

    std::optional<size_t> marked;
    bool chosen = false;
};
