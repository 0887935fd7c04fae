// The remote-control pipe's window commands, acted out by the program's windows as the window
// directory it is handed finds them (none before start-up registered them, none once they are
// gone). The remote control's window queue calls these one at a time, off its command lock
// (services/RemoteWindowQueue.h); each window carries the call to its own GUI thread and may keep
// the queue waiting for it.
#pragma once

#include <cstdint>

#include "services/RemoteActions.h"

class WindowsOfTheProgram;

class RemoteWindowCommands final : public RemoteWindowActions {
public:
    // The directory must outlive these commands' last call.
    explicit RemoteWindowCommands(WindowsOfTheProgram& windows) : windows_(windows) {}

    void ShowModes() override;
    void OpenWizard() override;
    void OpenConfig() override;
    void OpenCalibration() override;
    void Minimize() override;
    void ResetCalibrationPage() override;

private:
    void FadeDimmingBox(uint8_t opacity);

    WindowsOfTheProgram& windows_;
};
