// The program's window directory: the windows that gaze pointer control, the windows themselves and
// the remote window commands look at, as far as they exist. Start-up makes it before any window and
// hands it to every object that asks about the other windows; it answers "not there" until start-up
// has registered the windows (RegisterWindows) and again from ForgetWindows on, which the shut-down
// calls once the windows are gone. Each window is found through its own instance, cleared as the
// window is deleted, so no answer names a deleted window. No accessor ever creates a window; only
// OpenAboutWindow does, for the about window comes with its first opening.
//
// Threads: any thread may call it: each window carries the call to its own GUI thread.
#pragma once

#include <atomic>

#include "gaze/ProgramWindows.h"
#include "windows/AboutWindow.h"
#include "windows/AccessButtonWindow.h"
#include "windows/ConfigWindow.h"
#include "windows/DimBox.h"
#include "windows/GazeControlWindow.h"
#include "windows/WizardWindow.h"

class WindowsOfTheProgram final : public ProgramWindows {
public:
    // The windows are made: from now on the answers are theirs.
    void RegisterWindows() { registered_.store(true, std::memory_order_release); }
    // The windows are gone: "not there" from now on.
    void ForgetWindows() { registered_.store(false, std::memory_order_release); }

    // Each window as its own class (null: not there).
    GazeControlWindow* ModeBar() override { return Registered(GazeControlWindow::Existing()); }
    ConfigWindow* SettingsWindow() override { return Registered(ConfigWindow::Existing()); }
    WizardWindow* Wizard() override { return Registered(WizardWindow::Existing()); }
    ::AboutWindow* AboutWindow() override { return Registered(::AboutWindow::Existing()); }
    AccessButtonWindow* AccessButton() override { return Registered(AccessButtonWindow::Existing()); }
    DimBox* DimmingBox() override { return Registered(DimBox::Existing()); }

    bool AccessButtonHitTest(const Vector2<int>& screenPoint) override;
    void OpenWizardAtPositionGuide() override;
    void OpenWizardCalibration() override;
    void ShowModeBar() override;
    void HideModeBar() override;
    void OpenSettingsWindow() override;
    void OpenAboutWindow() override;
    void OpenWizard(bool standalone) override;
    void UpdateModeBarPlacement() override;
    void QuitProgram() override;
    void OpenSettingsUpdatePage() override;

private:
    template <typename Window>
    Window* Registered(Window* window) const {
        return registered_.load(std::memory_order_acquire) ? window : nullptr;
    }

    std::atomic<bool> registered_{false};
};
