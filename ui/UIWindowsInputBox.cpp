/*
 * Builds a modal panel with a title, an edit and two buttons, and turns the first press into one
 * lasting answer. Both buttons and the edit report to the box, whose OnCommand maps their ids to
 * Answer. Answer stores the result, notifies the command target and only then ends the modal
 * state. Layout derives the size from the root until SetSize has been called from outside, and
 * OnShow moves the keyboard focus to the edit.
 */
#include "ui/UIWindowsInputBox.h"

#include <algorithm>
#include <memory>

#include "core/Rounding.h"
#include "core/TextIds.h"
#include "ui/ModalPanelParts.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsEdit.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Pixels;

namespace {

constexpr double kEditPoints = 24.0;
constexpr Color32i kUnderline = palette::kGrey;
constexpr int kInputBoxButtonMargin = 20;
// Title, a gap, an edit of at least 60 px and the buttons: below this height the edit vanishes.
constexpr int kLeastHeight = 240;

}  // namespace

UIWindowsInputBox::UIWindowsInputBox() {
    modalpanel::StylePanel(*this);
    title = AddChild(modalpanel::MakeTitle());

    auto field = std::make_unique<UIWindowsEdit>();
    field->layout.x = Pixels(10);
    field->layout.right = Pixels(10);
    // The edit fills what the 70 above and the 110 below leave: in a box 240 high that is 240 - 70
    // - 110 = 60.
    field->layout.y = Pixels(70);
    field->layout.bottom = Pixels(110);
    field->textFont.SetSize(kEditPoints);
    field->hintFont.SetSize(kEditPoints);
    field->backgroundColor = {255, 255, 255, 255};
    field->borderColor = kUnderline;
    field->SetBorder({0.0, 0.0, 0.0, 5.0});
    // Enter in the edit arrives at OnCommand with the OK button's id, so both take the same path.
    field->commandId = kSecondButtonId;
    field->owner = this;
    field->Show(0);
    // AddChild hands ownership to the tree; the raw pointer kept here stays usable because the
    // edit lives as long as the box's children do.
    edit = AddChild(std::move(field));

    auto buttons = modalpanel::MakeButtonRow(100);
    buttons->AddChild(
        modalpanel::MakeRowButton(this, kFirstButtonId, LocalizedText(textid::kCancel), kInputBoxButtonMargin));
    buttons->AddChild(
        modalpanel::MakeRowButton(this, kSecondButtonId, LocalizedText(textid::kOk), kInputBoxButtonMargin));
    AddChild(std::move(buttons));
}

UIWindowsInputBox::~UIWindowsInputBox() = default;

void UIWindowsInputBox::SetTitle(const LocalizedText& text) {
    title->SetText(text);
}

void UIWindowsInputBox::SetHint(const LocalizedText& text) {
    edit->SetHint(text);
}

MessageBoxResult UIWindowsInputBox::GetResult() {
    return result;
}

StringW UIWindowsInputBox::GetText() {
    return resultText;
}

int UIWindowsInputBox::OnShow() {
    UIWindowsControl::OnShow();
    UIWindowsRoot* root = GetRoot();
    // A box already answered must not pull the focus back while it goes away, and an edit that has
    // the focus is not told again.
    if (!root || answered || root->focusElement == edit)
        return 0;
    // The previous element hears of its loss while focusElement still points to it; the edit hears
    // of its gain once it is the focus element.
    if (UIWindows* previous = root->focusElement)
        previous->OnKillFocus();
    root->focusElement = edit;
    edit->OnSetFocus();
    return 0;
}

void UIWindowsInputBox::Answer(MessageBoxResult answer) {
    // A second press while the box fades out (or Enter after a click) is no second answer.
    if (answered)
        return;
    // Set before the owner is called, so an answer that comes in from within its OnCommand is
    // ignored.
    answered = true;
    result = answer;
    // The first button leaves resultText as it was, whatever was typed.
    if (answer == MessageBoxSecondButton)
        resultText = edit->GetText();
    // The owner reads the result and the text during this call, so both are stored before it and
    // the box is closed after it.
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
    if (UIWindowsRoot* root = GetRoot())
        root->EndModal(this);
}

int UIWindowsInputBox::OnCommand(UIWindowsControl*, int id) {
    switch (id) {
    case kFirstButtonId: Answer(MessageBoxFirstButton); return 0;
    case kSecondButtonId: Answer(MessageBoxSecondButton); return 0;
    default: return EventNotHandled;
    }
}

int UIWindowsInputBox::SetSize(const Vector2<int>& newSize, bool noParentLayout) {
    sizeFixed = true;
    return UIWindowsControl::SetSize(newSize, noParentLayout);
}

// A root of 1920 by 900 at scale 1 gives 1440 by max(300, 240) = 300; at a height of 600 the third
// is only 200, so 240 is used. The comparison with the current size ends the recursion: SetSize
// brings Layout back here, and the second pass finds the size equal and goes on to the base
// layout.
void UIWindowsInputBox::Layout() {
    UIWindowsRoot* root = GetRoot();
    if (root && !sizeFixed) {
        const int least = RoundToInt(kLeastHeight * RenderContext::GetDpiScale().y);
        const Vector2<int> wanted{(root->size.x / 4) * 3, std::max(root->size.y / 3, least)};
        // The base's SetSize: still derived from the window, not fixed. It lays the box out
        // again and has the window centre it.
        if (wanted != size) {
            // The override in this class would set sizeFixed, and the box would then stop
            // following the window's size.
            UIWindowsControl::SetSize(wanted, false);
            return;
        }
    }
    UIWindowsControl::Layout();
}
