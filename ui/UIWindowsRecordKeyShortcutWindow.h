// The modal panel that records a keyboard shortcut: an instruction, a close button and a clear
// button. Once shown it holds the keyboard focus, and the next key pressed, system keys and Esc
// included, becomes `recordedKey`; the owner hears of it (and of a clear) through OnCommand. While
// any recorder exists `ShortcutRecorderActive` counts it, so the gaze overlay's shortcut keys do
// not also fire on the key being recorded.
//
// Calling order: construct, SetSize, UIWindowsRoot::ShowModal, set owner and command id, Show(1).
// The toolkit deletes the panel after it has faded out. GUI thread only.
#pragma once

#include <cstdint>

#include "ui/UIWindowsControl.h"

class UIWindowsRecordKeyShortcutWindow : public UIWindowsControl {
public:
    static constexpr int kCloseCommand = 1;
    static constexpr int kClearCommand = 2;

    UIWindowsRecordKeyShortcutWindow();
    ~UIWindowsRecordKeyShortcutWindow() override;

    int OnKeyDown(int virtualKey, bool systemKey) override;
    // Characters are swallowed.
    int OnChar(wchar_t ch) override;
    int OnShow() override;
    int OnHide() override;
    int OnCommand(UIWindowsControl* source, int id) override;

    // 0: no shortcut.
    int32_t GetRecordedKey() const { return recordedKey; }

    // A key that is not recorded and leaves the panel open (0: none): a switch user's switch,
    // which presses the panel's buttons instead.
    int32_t passedKey = 0;

private:
    // Reports to the owner (when told to) and closes; later keys are swallowed, not recorded.
    void Finish(bool tellOwner);

    int32_t recordedKey = 0;
    bool finished = false;
};
