#include "ui/UIWindowsRecordKeyShortcutWindow.h"

#include <memory>

#include "core/LocalizedText.h"
#include "core/TextIds.h"
#include "ui/ModalPanelParts.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

namespace {

constexpr int kButtonMargin = 20;

}  // namespace

UIWindowsRecordKeyShortcutWindow::UIWindowsRecordKeyShortcutWindow() {
    ++ShortcutRecorderActive;
    modalpanel::StylePanel(*this);
    auto instruction = modalpanel::MakeTitle();
    instruction->SetText(LocalizedText(textid::kPressAKey));
    AddChild(std::move(instruction));

    auto buttons = modalpanel::MakeButtonRow(70);
    buttons->AddChild(modalpanel::MakeRowButton(this, kCloseCommand, LocalizedText(textid::kCancel), kButtonMargin));
    buttons->AddChild(modalpanel::MakeRowButton(this, kClearCommand, LocalizedText(textid::kClear), kButtonMargin));
    AddChild(std::move(buttons));
}

// Counted, not flagged: an old recorder going away while a new one is open keeps the keys off.
UIWindowsRecordKeyShortcutWindow::~UIWindowsRecordKeyShortcutWindow() {
    --ShortcutRecorderActive;
}

int UIWindowsRecordKeyShortcutWindow::OnShow() {
    UIWindowsControl::OnShow();
    UIWindowsRoot* root = GetRoot();
    if (!root || finished)
        return 0;
    if (root->focusElement != this) {
        if (UIWindows* previous = root->focusElement)
            previous->OnKillFocus();
        root->focusElement = this;
        OnSetFocus();
    }
    SetFocus(root->hwnd);
    return 0;
}

void UIWindowsRecordKeyShortcutWindow::Finish(bool tellOwner) {
    // The panel keeps the focus while it fades out, so a second key (and the character of the
    // recorded one, Esc's included) is swallowed here instead of reaching the window; but it is
    // neither recorded nor reported.
    finished = true;
    if (tellOwner) {
        if (UIWindows* target = CommandTarget())
            target->OnCommand(this, commandId);
    }
    if (UIWindowsRoot* root = GetRoot())
        root->EndModal(this);
}

int UIWindowsRecordKeyShortcutWindow::OnKeyDown(int virtualKey, bool) {
    if (finished || (passedKey != 0 && virtualKey == passedKey))
        return 0;
    recordedKey = virtualKey;
    Finish(true);
    return 0;
}

int UIWindowsRecordKeyShortcutWindow::OnChar(wchar_t) {
    return 0;
}

int UIWindowsRecordKeyShortcutWindow::OnCommand(UIWindowsControl*, int id) {
    if (finished && (id == kCloseCommand || id == kClearCommand))
        return 0;
    switch (id) {
    case kCloseCommand: Finish(false); return 0;
    case kClearCommand:
        recordedKey = 0;
        Finish(true);
        return 0;
    default: return EventNotHandled;
    }
}

// Only its own focus: a recorder opened meanwhile holds the focus by now and keeps it.
int UIWindowsRecordKeyShortcutWindow::OnHide() {
    UIWindowsRoot* root = GetRoot();
    if (root && root->focusElement == this) {
        root->focusElement->OnKillFocus();
        root->focusElement = nullptr;
    }
    return UIWindowsControl::OnHide();
}
