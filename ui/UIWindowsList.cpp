/*
 * Shows a titled popup of item buttons spread over pages, and lets one of them be picked by mouse,
 * gaze or keyboard. Items are kept in one flat vector, and an index divided by kItemsPerPage gives
 * its page; AddItem, the mark and the choice all rest on that rule. Button commands arrive in
 * OnCommand or OnGazeCommand and keys in OnKeyDown, and picks from all three meet in Choose.
 * Choose accepts one item, fires the matching event, sends the list's command and ends the modal
 * state. The mark is only the keyboard's position, separate from the selected item.
 */
#include "ui/UIWindowsList.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/TextIds.h"
#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Stacked;

namespace {

constexpr Color32i kWhite{255, 255, 255, 255};
constexpr Color32i kMark{0, 0, 0, 255};
constexpr double kListTitlePoints = 24.0;
constexpr double kListButtonPoints = 20.0;
constexpr double kItemPoints = 24.0;
// The mark is a ring just inside the item's face.
constexpr int kMarkInset = 9;
constexpr double kMarkWidth = 4.0;

using layoutrules::Percent;
using layoutrules::Pixels;

// Centres of the buttons of a page with n buttons (x %, y %), in the order they were added.
struct Centre {
    float x;
    float y;
};
// Row n - 1 serves a page of n buttons, so kItemsPerPage must not exceed the six rows. Three
// buttons, for example, stand at 33 and 66 percent in the upper half, with the third centred below
// at 50. The unused places of a row are zero and are not read.
constexpr Centre kCentres[6][6] = {
    {{50, 50}},
    {{33, 50}, {66, 50}},
    {{33, 25}, {66, 25}, {50, 75}},
    {{33, 25}, {66, 25}, {33, 75}, {66, 75}},
    {{20, 25}, {50, 25}, {80, 25}, {33, 75}, {66, 75}},
    {{20, 25}, {50, 25}, {80, 25}, {20, 75}, {50, 75}, {80, 75}},
};

// Adds child to parent and shows it.
template <typename T>
T* Attach(UIWindows* parent, std::unique_ptr<T> child) {
    T* added = parent->AddChild(std::move(child));
    added->Show(0);
    return added;
}

std::unique_ptr<UIWindowsButton> NewButton(const LocalizedText& text, int commandId, UIWindows* owner, double points) {
    auto button = std::make_unique<UIWindowsButton>();
    button->caption = text;
    button->commandId = commandId;
    button->owner = owner;
    button->captionFont.SetSize(points);
    return button;
}

}  // namespace

// ---- Item button ----

void UIWindowsListItemButton::Draw(RenderContext* context, const Rect<int>& rect) {
    UIWindowsButton::Draw(context, rect);
    // The ring is drawn after the button, so its face does not cover the mark. A button too small
    // for the inset gets no ring.
    const Rect<int> ring = Inset(rect, kMarkInset);
    if (marked && ring.right > ring.left && ring.bottom > ring.top)
        context->StrokeRect(ring, kMark, kMarkWidth);
}

void UIWindowsListItemButton::SetMarked(bool value) {
    if (marked == value)
        return;
    marked = value;
    Invalidate();
}

// ---- Construction ----

UIWindowsList::UIWindowsList(bool withCloseButton) {
    backgroundColor = kWhite;
    borderColor = palette::kGrey;
    borderWidths = Inclusive(1, 1, 1, 1);
    // Its buttons take the gaze; a dwell on the title or between the items must pick nothing.
    controlFlags &= ~ControlGazeEnabled;

    title = Attach(this, std::make_unique<UIWindowsStatic>());
    title->layout.x = Pixels(0);
    title->layout.right = Pixels(0);
    title->layout.y = Pixels(0);
    title->layout.height = Pixels(60);
    title->backgroundColor = palette::kAccent;
    title->captionFont.SetAlignment(kAlignCentre);
    title->captionFont.SetSize(kListTitlePoints);

    // The heights add up: the title's 60 and a gap of 10 make the 70 where the items begin, and
    // this panel's 80 and its margin of 10 make the 90 they keep free below. The panel must exist
    // before the close button, which becomes its child.
    bottomPanel = Attach(this, std::make_unique<UIWindows>());
    bottomPanel->layout.x = Pixels(10);
    bottomPanel->layout.right = Pixels(10);
    bottomPanel->layout.bottom = Pixels(10);
    bottomPanel->layout.height = Pixels(80);
    if (withCloseButton)
        closeButton = NewBottomButton(LocalizedText(textid::kCancel), kCloseCommand, this);

    previousButton = Attach(this, NewButton(L"<", kPreviousCommand, this, kListButtonPoints));
    previousButton->layout.x = Pixels(10);
    previousButton->layout.width = Pixels(90);
    previousButton->layout.y = Pixels(70);
    previousButton->layout.bottom = Pixels(90);

    nextButton = Attach(this, NewButton(L">", kNextCommand, this, kListButtonPoints));
    nextButton->layout.right = Pixels(10);
    nextButton->layout.width = Pixels(90);
    nextButton->layout.y = Pixels(70);
    nextButton->layout.bottom = Pixels(90);

    // Its horizontal edges are left to ShowPagingButtons, which needs this area and both paging
    // buttons to exist already.
    itemArea = Attach(this, std::make_unique<UIWindows>());
    itemArea->layout.y = Pixels(70);
    itemArea->layout.bottom = Pixels(90);
    itemArea->backgroundColor = kWhite;

    // No items yet: no paging.
    ShowPagingButtons();
}

UIWindowsList::~UIWindowsList() = default;

UIWindowsButton* UIWindowsList::NewBottomButton(const LocalizedText& text, int commandId, UIWindows* listener) {
    UIWindowsButton* button = Attach(bottomPanel, NewButton(text, commandId, listener, kListButtonPoints));
    button->layout.x = {LayoutSpread, 0.0f, 0};
    button->layout.y = Pixels(0);
    button->layout.bottom = Pixels(0);
    button->layout.width = Stacked(10);
    // The button's layout values are set after it was attached, so the panel has to be laid out
    // again to apply them.
    bottomPanel->Layout();
    return button;
}

void UIWindowsList::AddCommandButton(const LocalizedText& text, int commandId, UIWindows* listener) {
    // The button's owner is the listener, so a press goes there and not through this list's
    // OnCommand, unless the listener is the list itself.
    NewBottomButton(text, commandId, listener);
}

// ---- Items and pages ----

void UIWindowsList::Clear() {
    // The item buttons are children of the pages and go with them. The items hold raw pointers to
    // those buttons, so both vectors are emptied together.
    for (UIWindows* page : pages)
        page->Destroy();
    pages.clear();
    items.clear();
    currentPage = 0;
    // Reset directly and not through SetMark, which would reach for a button that belonged to a
    // page.
    marked.reset();
    selectedItem.reset();
    ShowPagingButtons();
}

void UIWindowsList::AddItem(int value, const LocalizedText& text, const Image* image) {
    auto ownedButton = std::make_unique<UIWindowsListItemButton>();
    UIWindowsListItemButton* button = ownedButton.get();
    button->layout.width = Percent(30);
    button->layout.height = Percent(45);
    button->commandId = kItemCommand;
    button->owner = this;
    button->caption = text;
    button->captionFont.SetSize(kItemPoints);
    if (image) {
        // The button gets its own copy, so the caller's image is neither kept nor changed.
        button->captionImage = std::make_unique<Image>(*image);
        // Only the alignment bits are replaced, the other flags stay. The picture goes to the top
        // and the text to the bottom, so that they share the button.
        button->captionImage->imageFlags =
            static_cast<uint8_t>((button->captionImage->imageFlags & ~kAlignMask) | kAlignCentreX | kAlignTop);
        button->captionFont.SetAlignment(kAlignCentreX | kAlignBottom);
    }
    items.push_back({value, text.GetText(), button, text.IsFromUser()});

    // A new page starts only when the last one is full. That keeps the pages without gaps, which
    // the division of an index by kItemsPerPage relies on.
    if (pages.empty() || pages.back()->ChildCount() >= kItemsPerPage) {
        auto page = std::make_unique<UIWindows>();
        page->layout.x = Pixels(0);
        page->layout.right = Pixels(0);
        page->layout.y = Pixels(0);
        page->layout.bottom = Pixels(0);
        page->backgroundColor = kWhite;
        pages.push_back(itemArea->AddChild(std::move(page)));
    }
    UIWindows* page = pages.back();
    Attach(page, std::move(ownedButton));
    // The shown page stays the current one: an item added to a later page does not turn to it, and
    // a new page is faded out here.
    ShowPage(0);
    // The places depend on the number of buttons, so the whole page is arranged anew: a second
    // item moves the first from 50 to 33 percent.
    ArrangePage(page);
    ShowPagingButtons();
}

void UIWindowsList::ShowPagingButtons() {
    const bool paging = pages.size() >= 2;
    for (UIWindowsButton* button : {previousButton, nextButton}) {
        if (paging)
            button->Show(0);
        else
            button->Hide();
    }
    // A margin of 100 is the paging button's 10 from the edge plus its width of 90; without paging
    // the items take the full width.
    const int margin = paging ? 100 : 0;
    itemArea->layout.x = Pixels(margin);
    itemArea->layout.right = Pixels(margin);
    Layout();
}

void UIWindowsList::ArrangePage(UIWindows* page) {
    // The limit keeps the row and column within the table of centres.
    const size_t n = std::min(page->ChildCount(), kItemsPerPage);
    for (size_t i = 0; i < n; ++i) {
        const Centre& centre = kCentres[n - 1][i];
        page->Child(i)->layout.x = {LayoutPercentCentred, centre.x, 0};
        page->Child(i)->layout.y = {LayoutPercentCentred, centre.y, 0};
    }
    page->Layout();
}

// Fades the current page in and the others out. The direction gives the slide its sign and keeps
// its length: a distance of -20 becomes 20 for a step forward and stays -20 for a step back. A
// direction of 0 counts as forward.
void UIWindowsList::ShowPage(int direction) {
    for (size_t i = 0; i < pages.size(); ++i) {
        UIWindows* page = pages[i];
        const int distance = std::abs(static_cast<int>(page->slideDistance));
        page->slideDistance = static_cast<int8_t>(direction >= 0 ? distance : -distance);
        if (i == currentPage) {
            // A page whose shown opacity is 0 would otherwise fade to nothing when its turn comes.
            if (page->shownOpacity == 0)
                page->shownOpacity = 255;
            page->FadeTo(page->shownOpacity);
        } else {
            page->FadeTo(0);
        }
    }
}

// Stops at the first and the last page instead of wrapping round. The page number changes before
// ShowPage, which reads it to decide what to fade in.
void UIWindowsList::TurnPage(int direction) {
    if (direction < 0 && currentPage > 0)
        --currentPage;
    else if (direction > 0 && currentPage + 1 < pages.size())
        ++currentPage;
    else
        return;
    ShowPage(direction);
    // The mark never stays behind on a page out of sight: Enter picks only what is shown.
    if (marked && *marked / kItemsPerPage != currentPage)
        SetMark(currentPage * kItemsPerPage);
}

// ---- Mark ----

void UIWindowsList::SetMark(std::optional<size_t> index) {
    // The old button is cleared first, so at most one carries the ring. The new index is not
    // checked here: it must be empty or below the number of items.
    if (marked && *marked < items.size())
        items[*marked].button->SetMarked(false);
    marked = index;
    if (marked)
        items[*marked].button->SetMarked(true);
}

void UIWindowsList::MarkItem(size_t index) {
    if (index >= items.size())
        return;
    // The mark moves first and the page follows it. With six items to a page, item 6 lies on page
    // 1, so coming from item 5 turns one page forward.
    SetMark(index);
    const unsigned page = static_cast<unsigned>(index / kItemsPerPage);
    if (page == currentPage)
        return;
    const int direction = page > currentPage ? 1 : -1;
    currentPage = page;
    ShowPage(direction);
}

void UIWindowsList::MoveMark(int delta) {
    if (items.empty())
        return;
    if (!marked) {
        // The first key marks where the user is looking: the shown page.
        MarkItem(std::min<size_t>(currentPage * kItemsPerPage, items.size() - 1));
        return;
    }
    // Signed arithmetic lets a step back from item 0 become -1, which the range test rejects; an
    // unsigned index would wrap to a huge number. The mark stops at both ends.
    const long long next = static_cast<long long>(*marked) + delta;
    if (next < 0 || next >= static_cast<long long>(items.size()))
        return;
    MarkItem(static_cast<size_t>(next));
}

// ---- Title and choice ----

void UIWindowsList::SetTitle(const LocalizedText& text) {
    title->SetText(text);
}

const LocalizedText& UIWindowsList::GetTitle() {
    return title->GetText();
}

StringW UIWindowsList::GetSelectedText() const {
    // Empty until an item has been picked; a mark alone does not count as a choice.
    return selectedItem && *selectedItem < items.size() ? items[*selectedItem].text : StringW();
}

ControlUsage UIWindowsList::DescribeUsage() {
    ControlUsage usage{.kind = ControlUsage::Kind::List, .name = ControlUsage::Text::Of(GetTitle())};
    if (selectedItem && *selectedItem < items.size())
        usage.item = {items[*selectedItem].text, items[*selectedItem].textFromUser};
    return usage;
}

// Finds the item by its button's address. A source that matches no item on the current page
// changes nothing, and the list can still be answered.
void UIWindowsList::Choose(UIWindowsControl* source, bool byGaze) {
    if (chosen)
        return;
    for (size_t i = 0; i < items.size(); ++i) {
        // Only what is shown can be picked: not an item of a page still fading out.
        if (items[i].button != source || i / kItemsPerPage != currentPage)
            continue;
        // Set before anyone is told, so a second pick made from within a handler is ignored. The
        // selected item is stored before the event too, so listeners can already ask for its text.
        chosen = true;
        chosenByGaze_ = byGaze;
        selectedItem = i;
        UIWindowsControl* self = this;
        (byGaze ? ControlGazeActivatedEvent : ControlActivatedEvent).FireWithArgs(&self);
        // The owner hears of it while the list is still there to be asked for the text.
        if (UIWindows* target = CommandTarget())
            target->OnCommand(this, commandId);
        CloseSelf();
        return;
    }
}

void UIWindowsList::CloseSelf() {
    if (UIWindowsRoot* root = GetRoot())
        root->EndModal(this);
}

int UIWindowsList::OnCommand(UIWindowsControl* source, int id) {
    switch (id) {
    case kPreviousCommand: TurnPage(-1); return 0;
    case kNextCommand: TurnPage(1); return 0;
    // Closing this way fires no activation event, sends no command and leaves the selected item as
    // it was.
    case kCloseCommand: CloseSelf(); return 0;
    case kItemCommand: Choose(source, false); return 0;
    default: return EventNotHandled;
    }
}

// Only an item pick depends on whether it came by gaze, since it chooses the event to fire; paging
// and closing act as they do for a hand.
int UIWindowsList::OnGazeCommand(UIWindowsControl* source, int id) {
    if (id != kItemCommand)
        return OnCommand(source, id);
    Choose(source, true);
    return 0;
}

// ---- Keyboard ----

int UIWindowsList::OnShow() {
    UIWindowsControl::OnShow();
    // The list itself takes the focus, not one of its buttons, so the arrow keys reach OnKeyDown
    // here. The previous element is told before the focus moves on.
    if (UIWindowsRoot* root = GetRoot(); root && root->focusElement != this) {
        if (UIWindows* previous = root->focusElement)
            previous->OnKillFocus();
        root->focusElement = this;
    }
    return 0;
}

bool UIWindowsList::IsCurrentModal() {
    UIWindowsRoot* root = GetRoot();
    return root && root->modalElement == this;
}

int UIWindowsList::OnChar(wchar_t ch) {
    // As the focus element it hears Esc before the root, which would end the popup.
    UIWindowsRoot* root = GetRoot();
    // The order of the tests matters: IsCurrentModal is true only with a root, so the frame flags
    // are read through a valid pointer.
    if (ch != 27 || !IsCurrentModal() || !(root->frameFlags & FrameEscCloses))
        return EventNotHandled;
    CloseSelf();
    return 0;
}

int UIWindowsList::OnKeyDown(int virtualKey, bool) {
    // A list fading out after its choice, or behind a newer panel, takes no more keys.
    if (!IsCurrentModal())
        return EventNotHandled;
    switch (virtualKey) {
    // Left and up both go one item back in the order of adding, right and down one forward; the
    // step does not follow the rows on the page.
    case VK_LEFT:
    case VK_UP: MoveMark(-1); return 0;
    case VK_RIGHT:
    case VK_DOWN: MoveMark(1); return 0;
    case VK_PRIOR: TurnPage(-1); return 0;
    case VK_NEXT: TurnPage(1); return 0;
    case VK_RETURN:
    case VK_SPACE:
        // Without a mark the key is still consumed and picks nothing. With one, the choice passes
        // the same test for the shown page as a click.
        if (marked)
            Choose(items[*marked].button, false);
        return 0;
    default: return EventNotHandled;
    }
}
