/*
 * Draws framed boxes showing a caption, a value and an optional picture and arrow, and lets the
 * user change the value through a modal list popup. Activation builds a fresh popup from the
 * stored options, names the box as its owner and shows it. The pick comes back through OnCommand,
 * which updates the box, asks for a redraw and then tells the box's own command target. The
 * drawing and the reading of the pick are shared; the option box keeps an index into its options,
 * while the custom one keeps just the picked text.
 */
#include "ui/UIWindowsOptionBox.h"

#include <cmath>
#include <vector>

#include "ui/ControlGeometry.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsRoot.h"

namespace {

constexpr Color32i kClearWhite{255, 255, 255, 0};  // the highlight blend starts from nothing
constexpr Color32i kArrow{0, 0, 0, 255};
constexpr int kOptionBoxFrameInset = 3;
constexpr double kOptionBoxFrameWidth = 6.0;
constexpr int kInnerInset = 5;
constexpr int kTextMargin = 10;
constexpr int kImageShrink = 10;

// Edges are inclusive, so left == right is still one pixel wide. Insetting 0..9 by 5 gives 5..4,
// which has no area.
bool HasArea(const Rect<int>& r) {
    return r.right >= r.left && r.bottom >= r.top;
}

}  // namespace

// ---- Shared box ----

UIWindowsFramedBox::UIWindowsFramedBox() {
    captionFont.SetAlignment(kAlignLeft | kAlignCentreY);
    valueFont.SetAlignment(kAlignRight | kAlignCentreY);
    borderColor = kClearWhite;
    controlFlags |= ControlGazeEnabled;
}

UIWindowsFramedBox::~UIWindowsFramedBox() = default;

// Holds the element lock for the whole drawing. The text area is narrowed step by step: first by
// the arrow on the right, then by the picture on the left, and for the value also by the caption.
void UIWindowsFramedBox::Draw(RenderContext* context, const Rect<int>& r) {
    ScopedLock lock(elementLock);
    // Disabled wins over pressed, and pressed over the highlight. A fully transparent colour skips
    // the frame.
    const Color32i state = !IsEnabled() ? palette::kGrey : pressed ? palette::kAccentDark : HighlightedFrameColor();
    const Rect<int> frame = Inset(r, kOptionBoxFrameInset);
    if (state.a != 0 && HasArea(frame))
        context->StrokeRect(frame, state, kOptionBoxFrameWidth);

    const Rect<int> inner = Inset(r, kInnerInset);
    if (!HasArea(inner))
        return;  // too small for anything but the frame
    const int h = HeightOf(inner);
    const int mid = inner.top + (inner.bottom - inner.top) / 2;
    const int arrowX = inner.right - h / 4;
    Rect<int> text = Inclusive(r.left + kTextMargin, inner.top, arrowX - arrowSize - kTextMargin, inner.bottom);

    if (Image* picture = BoxImage()) {
        // This changes the picture itself: its alignment bits are replaced and its other flag bits
        // stay.
        picture->imageFlags = static_cast<uint8_t>((picture->imageFlags & ~kAlignMask) | kAlignLeft | kAlignCentreY);
        const Rect<int> square = Inclusive(r.left + kInnerInset, inner.top, r.left + kInnerInset + h - 1, inner.bottom);
        const Rect<int> placed = RenderContext::GetImageRect(square, picture);
        const Rect<int> shrunk = Inset(placed, kImageShrink);
        if (HasArea(shrunk))
            context->DrawImage(shrunk, picture);
        // Text starts at the unshrunk edge of the picture, which leaves kImageShrink pixels
        // between them.
        text.left = placed.right;
    }

    if (HasArea(text)) {
        Rect<int> valueRect = text;
        const StringW captionText = ResolvedCaption();
        if (captionText.length != 0) {
            context->DrawText(text, captionFont, captionText);
            // A long value is shrunk into the room beside the caption, never drawn over it.
            valueRect.left += static_cast<int>(std::ceil(captionFont.Measure(captionText).x)) + kTextMargin;
        }
        const StringW value = ValueText();
        if (value.length != 0 && HasArea(valueRect))
            fittedValue_.Draw(context, valueRect, valueFont, value, WidthOf(valueRect));
    }

    if (arrowSize != 0) {
        const Vector2<double> dpi = RenderContext::GetDpiScale();
        const int halfWidth = RoundToInt(arrowSize * dpi.x);
        const int halfHeight = RoundToInt(arrowSize * dpi.y / 2);
        // A triangle pointing down. With arrowSize 8 and a scale of 1.5 the half width is 12 and
        // the half height 6, so it spans 24 by 12 pixels.
        const std::vector<Vector2<int>> arrow{
            {arrowX - halfWidth, mid - halfHeight}, {arrowX + halfWidth, mid - halfHeight}, {arrowX, mid + halfHeight}};
        context->FillPolygon(arrow, kArrow);
    }
}

// No value means that the source is not a list or that nothing was picked, which differs from a
// picked item whose text is empty.
std::optional<StringW> UIWindowsFramedBox::ChosenText(UIWindowsControl* source) {
    auto* list = dynamic_cast<UIWindowsList*>(source);
    if (!list || !list->HasSelection())
        return std::nullopt;
    return list->GetSelectedText();
}

// ---- Option box ----

UIWindowsOptionBox::UIWindowsOptionBox() = default;

UIWindowsOptionBox::~UIWindowsOptionBox() = default;

StringW UIWindowsOptionBox::ValueText() {
    const Option* option = GetSelectedOption();
    return option ? option->text.GetText() : StringW();
}

// The selection is an index, so it must go together with the options it points into.
void UIWindowsOptionBox::Clear() {
    options.clear();
    selected.reset();
}

void UIWindowsOptionBox::AddOption(int value, const LocalizedText& text, std::unique_ptr<Image> image) {
    options.push_back({value, text, std::move(image)});
}

void UIWindowsOptionBox::SetPopupTitle(const LocalizedText& title) {
    if (title != popupTitle)
        popupTitle = title;
}

// The listener is kept as a plain pointer and handed to every later popup, so it must outlive its
// use there. Clear does not remove these entries.
void UIWindowsOptionBox::AddSecondaryEntry(const LocalizedText& text, int commandId, UIWindows* listener) {
    secondaryEntries.push_back({text, commandId, listener});
}

// The loop does not stop at a match, so the last one wins: with values 5, 7, 5, selecting 5 ends
// at index 2. Without a match the selection stays as it was.
template <typename Matches>
void UIWindowsOptionBox::SelectLastMatching(const Matches& matches) {
    for (size_t i = 0; i < options.size(); ++i) {
        if (matches(options[i]) && selected != i) {
            selected = i;
            Invalidate();
        }
    }
}

void UIWindowsOptionBox::SelectByValue(int value) {
    SelectLastMatching([value](const Option& option) { return option.value == value; });
}

void UIWindowsOptionBox::SelectByText(const StringW& text) {
    SelectLastMatching([&text](const Option& option) { return option.text.GetText() == text; });
}

const UIWindowsOptionBox::Option* UIWindowsOptionBox::GetSelectedOption() const {
    return selected && *selected < options.size() ? &options[*selected] : nullptr;
}

void UIWindowsOptionBox::Activate() {
    if (UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Existing())
        overlay->Hide(nullptr);
    // Handlers run before the options are read below, so changes they make to the options appear
    // in this popup.
    UIWindowsControl* source = this;
    ControlActivatedEvent.FireWithArgs(&source);
    UIWindowsRoot* root = GetRoot();
    if (!root)
        return;  // not in a window: nowhere to show the popup

    auto popup = std::make_unique<UIWindowsList>(withCloseButton);
    const Vector2<int> rootSize = root->GetSize();
    // Integer division comes first: a root of 1000 by 700 gives a popup of 750 by 466.
    popup->SetSize({rootSize.x / 4 * 3, rootSize.y / 3 * 2}, false);
    // From here the toolkit owns it and deletes it once it has faded out.
    UIWindowsList* list = popup.release();
    root->ShowModal(list);
    list->Clear();
    for (const Option& option : options)
        list->AddItem(option.value, option.text, option.image.get());
    list->SetTitle(popupTitle);
    list->owner = this;
    list->commandId = kPopupCommand;
    for (const SecondaryEntry& entry : secondaryEntries)
        list->AddCommandButton(entry.text, entry.commandId, entry.listener);
    // The popup opens where the current choice is, marked, so the keyboard starts from it.
    if (selected)
        list->MarkItem(*selected);
    list->Show(ShowDefaultMode);
}

void UIWindowsOptionBox::GazeActivate() {
    if (IsGazeBlocked())
        return;
    UIWindowsControl* source = this;
    // A gaze activation fires this event and then, through Activate, the ordinary one too.
    ControlGazeActivatedEvent.FireWithArgs(&source);
    Activate();
}

int UIWindowsOptionBox::OnCommand(UIWindowsControl* source, int id) {
    if (id != kPopupCommand)
        return EventNotHandled;
    const std::optional<StringW> chosen = ChosenText(source);
    if (!chosen)
        return EventNotHandled;
    // The popup lists the options in their order: the chosen item is the option at its place, also
    // when another option reads the same.
    auto* list = dynamic_cast<UIWindowsList*>(source);
    // Stored before the command target is told, so the target can already rely on it.
    lastChoiceByGaze_ = list && list->WasChosenByGaze();
    // The index counts only while the option there still has the picked text. If the options
    // changed while the popup was open, the text decides instead, and the last option with that
    // text is taken.
    if (list && list->selectedItem && *list->selectedItem < options.size() &&
        options[*list->selectedItem].text.GetText() == *chosen) {
        // Picking the current option again needs no redraw, but the target is still told.
        if (selected != *list->selectedItem) {
            selected = *list->selectedItem;
            Invalidate();
        }
    } else {
        SelectByText(*chosen);
    }
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
    return 0;
}

// ---- Custom option box ----

UIWindowsCustomOptionBox::UIWindowsCustomOptionBox() = default;

UIWindowsCustomOptionBox::~UIWindowsCustomOptionBox() = default;

// There are no options to match here: the picked text itself becomes the value, stored before the
// target is told.
int UIWindowsCustomOptionBox::OnCommand(UIWindowsControl* source, int id) {
    if (id != kPopupCommand)
        return EventNotHandled;
    const std::optional<StringW> chosen = ChosenText(source);
    if (!chosen)
        return EventNotHandled;
    valueText = *chosen;
    Invalidate();
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
    return 0;
}
