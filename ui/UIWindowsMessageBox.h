// The toolkit's question and notice panel: an optional title, a text and one or two buttons. It is
// never a window of its own: its creator makes it the modal element of a root window
// (UIWindowsRoot::ShowModal), so it alone takes input while the window is dimmed behind it. The
// answer is stored as a `MessageBoxResult` and told to the box's owner through OnCommand (source
// the box, the box's command id) before the box closes; the toolkit deletes the box once it has
// faded out, so the owner reads GetResult in that OnCommand and never later. An optional time-out
// answers as the second button would.
//
// Calling order of every creator, on the root's GUI thread: construct; ShowModal; SetTitle and
// SetText; owner and command id; optionally a timer of the root for the box, whose id goes into
// `autoCloseTimer`; Show(1). The box ends that timer whenever it ends, answered or not.
#pragma once

#include <cstdint>

#include "core/LocalizedText.h"
#include "ui/UIWindowsControl.h"

class UIWindowsButton;
class UIWindowsStatic;

// The answer of a modal panel.
using MessageBoxResult = uint8_t;
constexpr MessageBoxResult MessageBoxFirstButton = 0;
constexpr MessageBoxResult MessageBoxSecondButton = 1;  // also the time-out

class UIWindowsMessageBox : public UIWindowsControl {
public:
    // Command ids of the buttons, which report to the box.
    static constexpr int kFirstButtonId = 1;
    static constexpr int kSecondButtonId = 2;

    // An empty secondButtonText gives the common confirming text.
    UIWindowsMessageBox(bool withFirstButton, LocalizedText secondButtonText);
    ~UIWindowsMessageBox() override;

    // Fixes the size: from then on Layout keeps it (and only grows it for the text).
    int SetSize(const Vector2<int>& newSize, bool noParentLayout) override;
    // Space answers a box without the first button; the key always goes on to the window.
    int OnKeyDown(int virtualKey, bool systemKey) override;
    int OnTimer(int timerId) override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    int OnHide() override;
    // Three quarters of the window wide and a third high until the size is fixed; taller when the
    // text needs it.
    void Layout() override;

    virtual void SetTitle(const LocalizedText& text);
    virtual void SetText(const LocalizedText& text);
    virtual MessageBoxResult GetResult();

    bool withFirstButton;
    MessageBoxResult result = MessageBoxFirstButton;
    bool sizeFixed = false;
    int32_t autoCloseTimer = 0;  // a root timer id for this box; 0: none

    // Children, owned by the tree.
    UIWindowsStatic* title = nullptr;
    UIWindowsStatic* text = nullptr;
    UIWindowsButton* firstButton = nullptr;  // null without the first button
    UIWindowsButton* secondButton = nullptr;

private:
    // Stores the answer, tells the owner and has the root close the box; only the first time.
    void Answer(MessageBoxResult answer);
    void StopAutoCloseTimer();
    // Still the root's modal element and not answered: an answer may come.
    bool IsOpen();

    bool answered_ = false;
};
