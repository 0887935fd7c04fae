// The remote-control pipe's window commands, acted out by the program's windows. The remote
// control's window queue calls these one at a time, off its command lock (services/RemoteWindowQueue.h);
// each window carries the call to its own GUI thread and may keep the queue waiting for it.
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
