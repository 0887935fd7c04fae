/*
 * Turns each remote command into calls on whichever windows the directory returns at that moment.
 * Each pointer is looked up afresh and tested for null, so a command whose window is absent does
 * nothing to it. Two commands also fade the dimming box: showing the modes sets it to half
 * opacity, minimising takes it to zero.
 */
#include "program/RemoteWindowCommands.h"

#include "program/WindowsOfTheProgram.h"

namespace {

constexpr uint8_t HalfDark = 128;

}  // namespace

void RemoteWindowCommands::FadeDimmingBox(uint8_t opacity) {
    if (DimBox* box = windows_.DimmingBox())
        box->FadeTo(opacity);
}

void RemoteWindowCommands::ShowModes() {
    FadeDimmingBox(HalfDark);
    windows_.ShowModeBar();
}

void RemoteWindowCommands::OpenWizard() {
    windows_.OpenWizard(true);
}

void RemoteWindowCommands::OpenConfig() {
    ConfigWindow* settings = windows_.SettingsWindow();
    if (!settings)
        return;
    // A minimised window is not started again; it is only shown.
    HWND window = settings->hwnd;
    // A null handle also leads to Start, and GetWindowLongW is then not called.
    if (!window || !(GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE))
        settings->Start();
    settings->Show(ShowDefaultMode);
}

void RemoteWindowCommands::OpenCalibration() {
    if (WizardWindow* wizard = windows_.Wizard())
        wizard->OpenCalibration(true);
}

void RemoteWindowCommands::Minimize() {
    if (ConfigWindow* settings = windows_.SettingsWindow())
        settings->FadeTo(0);
    FadeDimmingBox(0);
}

void RemoteWindowCommands::ResetCalibrationPage() {
    // The row showed the calibration the client has just replaced.
    if (WizardWindow* wizard = windows_.Wizard())
        wizard->ResetCalibrationPage();
}
