#include "program/RemoteWindowCommands.h"

#include <cstdint>

#include "gaze/ProgramWindows.h"
#include "windows/DimBox.h"
#include "windows/WizardWindow.h"

namespace {

constexpr uint8_t HalfDark = 128;

void FadeDimBox(uint8_t opacity) {
    if (DimBox* box = DimBox::Existing())
        box->FadeTo(opacity);
}

}  // namespace

void RemoteWindowCommands::ShowModes() {
    FadeDimBox(HalfDark);
    ProgramWindows::Current().ShowModeBar();
}

void RemoteWindowCommands::OpenWizard() {
    ProgramWindows::Current().OpenWizard(true);
}

void RemoteWindowCommands::OpenConfig() {
    // Joins with the settings window: it starts and shows unless minimised.
    ProgramWindows::Current().OpenSettingsWindow();
}

void RemoteWindowCommands::OpenCalibration() {
    if (WizardWindow* wizard = WizardWindow::Instance())
        wizard->OpenCalibration(true);
}

void RemoteWindowCommands::Minimize() {
    FadeDimBox(0);
    // Joins with the settings window: it fades out too.
}

void RemoteWindowCommands::ResetCalibrationPage() {
    // The row showed the calibration the client has just replaced.
    if (WizardWindow* wizard = WizardWindow::Existing())
        wizard->ResetCalibrationPage();
}
