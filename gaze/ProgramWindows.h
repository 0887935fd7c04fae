// The program's other windows as gaze pointer control and each window see them: the window
// directory. The windows themselves live in a higher layer, whose start-up hands its directory to
// every object that asks these questions (in its constructor or its services). The directory
// answers "not there" until the windows are registered in it, for every window that does not exist
// yet and again once the windows are gone. No accessor ever creates a window. This class itself is
// a directory in which no window ever exists (tests, and objects made without windows).
//
// Threads: any thread may ask; the answers are the windows as they are at that moment.
#pragma once

#include "core/Vector.h"

class UIWindowsRoot;

class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;

    virtual UIWindowsRoot* ModeBar() { return nullptr; }
    virtual UIWindowsRoot* SettingsWindow() { return nullptr; }
    virtual UIWindowsRoot* Wizard() { return nullptr; }
    virtual UIWindowsRoot* AboutWindow() { return nullptr; }
    virtual UIWindowsRoot* AccessButton() { return nullptr; }
    virtual UIWindowsRoot* DimmingBox() { return nullptr; }
    // Whether the access button lies under a point in screen coordinates.
    virtual bool AccessButtonHitTest(const Vector2<int>& screenPoint) { return false; }
    // The wizard's entries for the shortcut keys, opened by the user (not by a remote command).
    virtual void OpenWizardAtPositionGuide() {}
    virtual void OpenWizardCalibration() {}

    // How the windows open one another; each does nothing until its window exists in this view.
    // Any thread may call them: each window carries the call to its own GUI thread.
    virtual void ShowModeBar() {}
    virtual void HideModeBar() {}
    virtual void OpenSettingsWindow() {}
    virtual void OpenAboutWindow() {}
    // The wizard on its set-up page. Standalone: opened on its own (a remote command), so closing
    // it does not bring the mode bar back.
    virtual void OpenWizard(bool standalone) { (void)standalone; }

    // Settings window: the mode bar's placement now that the settings window has hidden (it comes
    // back or stays away), and the program's end (an update is installed as it ends).
    virtual void UpdateModeBarPlacement() {}
    virtual void QuitProgram() {}

    // Mode bar: its update notice opens the settings window on its update command. Until the
    // settings window offers that, it opens the settings window.
    virtual void OpenSettingsUpdatePage() { OpenSettingsWindow(); }
};

// A window counts as shown while its visible flag is set (also while it fades in or out).
bool IsWindowShown(UIWindowsRoot* window);
