// The modal question with a text field: a title, one edit and two buttons, built like the message
// box (ui/UIWindowsMessageBox.h). The settings window asks the name of a new profile with it. The
// edit has the keyboard focus as soon as the box is shown; Enter answers like the second button.
// The owner hears the answer through OnCommand (source the box, the box's command id) and reads
// GetResult and, for the second button, GetText there: the toolkit deletes the box once it has
// faded out.
//
// Calling order, on the root's GUI thread: construct; UIWindowsRoot::ShowModal; SetTitle and
// SetHint; owner and command id; Show(1).
#pragma once

#include "core/LocalizedText.h"
#include "core/StringW.h"
#include "ui/UIWindowsControl.h"
#include "ui/UIWindowsMessageBox.h"

class UIWindowsEdit;
class UIWindowsStatic;

class UIWindowsInputBox : public UIWindowsControl {
public:
    // Command ids of the buttons; the edit reports Enter as the second.
    static constexpr int kFirstButtonId = 1;
    static constexpr int kSecondButtonId = 2;

    UIWindowsInputBox();
    ~UIWindowsInputBox() override;

    // Gives the edit the keyboard focus.
    int OnShow() override;
    int OnCommand(UIWindowsControl* source, int commandId) override;
    // Fixes the size: from then on Layout keeps it.
    int SetSize(const Vector2<int>& newSize, bool noParentLayout) override;
    // Three quarters of the window wide and a third high until the size is fixed, never lower
    // than its parts need.
    void Layout() override;

    virtual void SetTitle(const LocalizedText& text);
    virtual void SetHint(const LocalizedText& text);
    virtual MessageBoxResult GetResult();
    // The edit's text as it was when the box was answered with the second button.
    virtual StringW GetText();

    UIWindowsEdit* Edit() { return edit; }

private:
    // Stores the answer, tells the owner and has the root close the box; only the first time.
    void Answer(MessageBoxResult answer);

    MessageBoxResult result = MessageBoxFirstButton;
    StringW resultText;
    bool answered = false;
    bool sizeFixed = false;

    // Children, owned by the tree.
    UIWindowsStatic* title = nullptr;
    UIWindowsEdit* edit = nullptr;
};
