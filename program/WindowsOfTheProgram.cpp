/*
 * Forwards requests to the windows through the accessors, which return null while the windows are
 * not registered, so a request then does nothing or answers false. Quitting and opening the about
 * window test the registered flag themselves, since neither goes through an accessor.
 */
#include "program/WindowsOfTheProgram.h"

#include "program/Lifecycle.h"

bool WindowsOfTheProgram::AccessButtonHitTest(const Vector2<int>& screenPoint) {
    AccessButtonWindow* button = AccessButton();
    return button && button->HitTest(screenPoint);
}

void WindowsOfTheProgram::OpenWizardAtPositionGuide() {
    OpenWizard(false);
}

void WindowsOfTheProgram::OpenWizardCalibration() {
    if (WizardWindow* wizard = Wizard())
        wizard->OpenCalibration(false);
}

void WindowsOfTheProgram::ShowModeBar() {
    if (GazeControlWindow* bar = ModeBar())
        bar->FadeIn();
}

void WindowsOfTheProgram::HideModeBar() {
    if (GazeControlWindow* bar = ModeBar())
        bar->FadeTo(0);
}

void WindowsOfTheProgram::OpenSettingsWindow() {
    if (ConfigWindow* settings = SettingsWindow())
        settings->FadeIn();
}

void WindowsOfTheProgram::OpenAboutWindow() {
    // The accessor would give null before the first opening, so the flag is tested here and
    // Instance is called, which makes the window when needed.
    if (!registered_.load(std::memory_order_acquire))
        return;
    if (::AboutWindow* about = ::AboutWindow::Instance())
        about->FadeIn();
}

void WindowsOfTheProgram::OpenWizard(bool standalone) {
    if (WizardWindow* wizard = Wizard())
        wizard->OpenSetup(standalone);
}

void WindowsOfTheProgram::UpdateModeBarPlacement() {
    if (GazeControlWindow* bar = ModeBar())
        bar->UpdatePlacement();
}

void WindowsOfTheProgram::QuitProgram() {
    // A quit request outside the registered period is dropped, not kept for later.
    if (registered_.load(std::memory_order_acquire))
        QuitApplication();
}

void WindowsOfTheProgram::OpenSettingsUpdatePage() {
    if (ConfigWindow* settings = SettingsWindow()) {
        settings->FadeIn();
        settings->ShowUpdatePage();
    }
}
