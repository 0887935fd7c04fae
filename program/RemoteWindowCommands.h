// The remote-control pipe's window commands, acted out by the program's windows. The command
// thread calls these; each window carries the call to its own GUI thread.
#pragma once

#include "services/RemoteActions.h"

class RemoteWindowCommands final : public RemoteWindowActions {
public:
    void ShowModes() override;
    void OpenWizard() override;
    void OpenConfig() override;
    void OpenCalibration() override;
    void Minimize() override;
    void ResetCalibrationPage() override;
};
