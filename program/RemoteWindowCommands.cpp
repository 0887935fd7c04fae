#include "program/RemoteWindowCommands.h"

#include <cstdint>

#include "gaze/ProgramWindows.h"
#include "windows/ConfigWindow.h"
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
    ConfigWindow* settings = ConfigWindow::Existing();
    if (!settings)
        return;
    // A minimised window is not started again; it is only shown.
    HWND window = settings->hwnd;
    if (!window || !(GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE))
        settings->Start();
    settings->Show(ShowDefaultMode);
}

void RemoteWindowCommands::OpenCalibration() {
    if (WizardWindow* wizard = WizardWindow::Instance())
        wizard->OpenCalibration(true);
}

void RemoteWindowCommands::Minimize() {
    if (ConfigWindow* settings = ConfigWindow::Existing())
        settings->FadeTo(0);
    FadeDimBox(0);
}

void RemoteWindowCommands::ResetCalibrationPage() {
    // The row showed the calibration the client has just replaced.
    if (WizardWindow* wizard = WizardWindow::Existing())
        wizard->ResetCalibrationPage();
}
