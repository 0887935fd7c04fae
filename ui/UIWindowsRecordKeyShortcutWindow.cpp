#include "ui/UIWindowsRecordKeyShortcutWindow.h"

#include <memory>

#include "core/LocalizedText.h"
#include "ui/TextEntryState.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

namespace {

constexpr unsigned kClearText = 2000;
constexpr unsigned kInstructionText = 2001;
constexpr unsigned kCloseText = 2002;
constexpr Color32i kTitleBackground{155, 211, 218, 255};

std::unique_ptr<UIWindowsButton> PanelButton(UIWindows* owner, int id, unsigned textId) {
    auto button = std::make_unique<UIWindowsButton>();
    button->owner = owner;
    button->commandId = id;
    button->SetText(LocalizedText(textId));
    button->captionFont.SetSize(20.0);
    button->captionFont.SetAlignment(kAlignCentre);
    button->layout.x.mode = LayoutSpread;
    button->layout.width = {LayoutStack, 0.0f, 20};
    button->layout.height = {LayoutPixels, 0.0f, 80};
    button->layout.bottom = {LayoutPixels, 0.0f, 10};
    button->Show(0);
    return button;
}

}  // namespace

UIWindowsRecordKeyShortcutWindow::UIWindowsRecordKeyShortcutWindow() {
    ++ShortcutRecorderActive;
    backgroundColor = {255, 255, 255, 255};
    borderColor = {128, 128, 128, 255};
    SetBorder({1.0, 1.0, 1.0, 1.0});

    auto instruction = std::make_unique<UIWindowsStatic>();
    instruction->SetText(LocalizedText(kInstructionText));
    instruction->captionFont.SetSize(24.0);
    instruction->captionFont.SetAlignment(kAlignCentre);
    instruction->backgroundColor = kTitleBackground;
    instruction->layout.x = {LayoutPixels, 0.0f, 0};
    instruction->layout.right = {LayoutPixels, 0.0f, 0};
    instruction->layout.y = {LayoutPixels, 0.0f, 0};
    instruction->layout.height = {LayoutPixels, 0.0f, 60};
    instruction->Show(0);
    AddChild(std::move(instruction));

    auto buttons = std::make_unique<UIWindows>();
    buttons->layout.x = {LayoutPixels, 0.0f, 0};
    buttons->layout.right = {LayoutPixels, 0.0f, 0};
    buttons->layout.y = {LayoutPixels, 0.0f, 70};
    buttons->layout.bottom = {LayoutPixels, 0.0f, 0};
    buttons->Show(0);
    buttons->AddChild(PanelButton(this, kCloseCommand, kCloseText));
    buttons->AddChild(PanelButton(this, kClearCommand, kClearText));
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
    if (finished)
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
