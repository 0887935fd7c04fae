#include "ui/UIWindowsMessageBox.h"

#include <cmath>
#include <memory>

#include "core/TextIds.h"
#include "ui/Palette.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsRoot.h"
#include "ui/UIWindowsStatic.h"

using layoutrules::Pixels;
using layoutrules::Stacked;

namespace {

constexpr Color32i kBoxPanelBackground{255, 255, 255, 255};
constexpr double kBoxTitlePoints = 24.0;
constexpr double kTextPoints = 18.0;
constexpr double kBoxButtonPoints = 20.0;
constexpr int kSpaceKey = 0x20;

// Distances of the text from the panel's edges and the room kept under it, unscaled pixels.
constexpr int kTextSide = 10;
constexpr int kTextTop = 70;
constexpr int kTextBottom = 90;
constexpr int kRoomUnderText = 15;

// The box's text: wrapped in its area, which the box makes tall enough for it (Layout), where a
// plain label would shrink a long text onto one line.
class WrappedText : public UIWindowsStatic {
public:
    void Draw(RenderContext* context, const Rect<int>& rect) override {
        ScopedLock lock(elementLock);
        const StringW caption = ResolvedCaption();
        if (caption.length != 0)
            context->DrawText(rect, captionFont, caption);
    }
};

LayoutRule BoxPixels(int value) {
    return Pixels(value);
}

std::unique_ptr<UIWindowsButton> NewBoxButton(UIWindows* box, int commandId, const LocalizedText& caption) {
    auto button = std::make_unique<UIWindowsButton>();
    button->layout.x.mode = LayoutSpread;
    button->layout.width = Stacked(10);
    button->layout.height = BoxPixels(80);
    button->layout.bottom = BoxPixels(10);
    button->commandId = commandId;
    button->owner = box;
    button->SetText(caption);
    button->captionFont.SetSize(kBoxButtonPoints);
    button->flags |= ElementVisible;
    button->currentOpacity = button->shownOpacity;
    return button;
}

}  // namespace

UIWindowsMessageBox::UIWindowsMessageBox(bool withFirstButton, LocalizedText secondButtonText)
    : withFirstButton(withFirstButton) {
    backgroundColor = kBoxPanelBackground;
    borderColor = palette::kGrey;
    borderWidths = Rect<int>(1, 1, 1, 1);

    title = AddChild(std::make_unique<UIWindowsStatic>());
    title->layout.x = BoxPixels(0);
    title->layout.right = BoxPixels(0);
    title->layout.y = BoxPixels(0);
    title->layout.height = BoxPixels(60);
    title->captionFont.SetSize(kBoxTitlePoints);
    title->captionFont.SetAlignment(kAlignCentre);
    title->backgroundColor = palette::kAccent;

    text = AddChild(std::make_unique<WrappedText>());
    text->layout.x = BoxPixels(kTextSide);
    text->layout.right = BoxPixels(kTextSide);
    text->layout.y = BoxPixels(kTextTop);
    text->layout.bottom = BoxPixels(kTextBottom);
    text->captionFont.SetSize(kTextPoints);
    text->captionFont.SetAlignment(kAlignCentre);
    text->backgroundColor = kBoxPanelBackground;
    text->flags |= ElementVisible;
    text->currentOpacity = text->shownOpacity;

    if (withFirstButton)
        firstButton = AddChild(NewBoxButton(this, kFirstButtonId, LocalizedText(textid::kCancel)));
    if (secondButtonText.IsEmpty())
        secondButtonText = LocalizedText(textid::kOk);
    secondButton = AddChild(NewBoxButton(this, kSecondButtonId, secondButtonText));
}

UIWindowsMessageBox::~UIWindowsMessageBox() {
    StopAutoCloseTimer();
}

void UIWindowsMessageBox::SetTitle(const LocalizedText& caption) {
    title->SetText(caption);
    if (caption.IsEmpty())
        title->Hide();
    else
        title->Show(0);
    Layout();
}

void UIWindowsMessageBox::SetText(const LocalizedText& caption) {
    text->SetText(caption);
    Layout();
}

MessageBoxResult UIWindowsMessageBox::GetResult() {
    return result;
}

// ---- Answering ----

bool UIWindowsMessageBox::IsOpen() {
    UIWindowsRoot* root = GetRoot();
    return !answered_ && root && root->modalElement == this;
}

void UIWindowsMessageBox::StopAutoCloseTimer() {
    const int id = std::exchange(autoCloseTimer, 0);
    if (id == 0)
        return;
    if (UIWindowsRoot* root = GetRoot())
        root->StopTimer(this, id);
}

void UIWindowsMessageBox::Answer(MessageBoxResult answer) {
    if (answered_)
        return;
    answered_ = true;
    result = answer;
    // Before anything else can start a timer: a freed id is handed out again, and stopping it
    // later could end the fade that closes this box.
    StopAutoCloseTimer();
    if (UIWindows* target = CommandTarget())
        target->OnCommand(this, commandId);
    if (UIWindowsRoot* root = GetRoot())
        root->EndModal(this);
}

int UIWindowsMessageBox::OnCommand(UIWindowsControl*, int id) {
    switch (id) {
    case kFirstButtonId: Answer(MessageBoxFirstButton); return 0;
    case kSecondButtonId: Answer(MessageBoxSecondButton); return 0;
    default: return EventNotHandled;
    }
}

int UIWindowsMessageBox::OnTimer(int timerId) {
    if (autoCloseTimer == 0 || timerId != autoCloseTimer)
        return UIWindowsControl::OnTimer(timerId);
    // The timer is ended first and the tick handed on before the answer starts the closing fade,
    // which may get the same id.
    StopAutoCloseTimer();
    UIWindowsControl::OnTimer(timerId);
    // A box the window already closed (Esc) is not answered by its time-out.
    if (IsOpen())
        Answer(MessageBoxSecondButton);
    return 0;
}

int UIWindowsMessageBox::OnKeyDown(int virtualKey, bool systemKey) {
    if (virtualKey == kSpaceKey && !systemKey && !withFirstButton && IsOpen())
        Answer(MessageBoxSecondButton);
    return EventNotHandled;
}

int UIWindowsMessageBox::OnHide() {
    // However the box ends (answered, Esc, the window closing it), its time-out ends with it.
    StopAutoCloseTimer();
    return UIWindowsControl::OnHide();
}

// ---- Size ----

int UIWindowsMessageBox::SetSize(const Vector2<int>& newSize, bool noParentLayout) {
    sizeFixed = true;
    if (newSize == size)
        return 0;
    size = {std::max(newSize.x, minSize.x), std::max(newSize.y, minSize.y)};
    Layout();
    if (!noParentLayout && parent)
        parent->Layout();
    Invalidate();
    return 0;
}

void UIWindowsMessageBox::Layout() {
    if (UIWindowsRoot* root = GetRoot()) {
        Vector2<int> wanted = size;
        if (!sizeFixed)
            wanted = {(root->size.x / 4) * 3, root->size.y / 3};
        // The text keeps some room under it: the box grows for a long text, never shrinks.
        const double measured =
            text->captionFont.MeasureWrapped(text->GetText().GetText(), wanted.x - kTextSide - kTextSide).y;
        const int textHeight = static_cast<int>(std::ceil(measured));
        if (textHeight > wanted.y - kTextTop - kTextBottom - kRoomUnderText)
            wanted.y = kTextBottom + kRoomUnderText + kTextTop + textHeight;
        SetSize(wanted, false);
    }
    UIWindowsControl::Layout();
}
