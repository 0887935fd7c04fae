// What remote commands ask of the program beyond its settings and the tracker: its windows and its
// own life cycle. The windows and the suspend, resume and quit operations belong to the program,
// which a services library cannot see, so start-up hands RemoteControl implementations of these
// (tests hand their own). Window calls come from the remote control's window queue, one at a time;
// application calls from a connection thread. The implementation carries each to where it must run.
#pragma once

class RemoteWindowActions {
public:
    virtual ~RemoteWindowActions() = default;
    // The dimming box fades to opacity 128 and the mode bar shows.
    virtual void ShowModes() = 0;
    // The wizard opens its set-up on its own (standalone).
    virtual void OpenWizard() = 0;
    // The settings window starts and shows, unless it is minimised.
    virtual void OpenConfig() = 0;
    // The wizard opens its calibration on its own (standalone).
    virtual void OpenCalibration() = 0;
    // The dimming box and the settings window fade out.
    virtual void Minimize() = 0;
    // After the profile's calibration was saved: the wizard's calibration page starts afresh.
    virtual void ResetCalibrationPage() = 0;
};

class RemoteApplicationActions {
public:
    virtual ~RemoteApplicationActions() = default;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Asks the main thread to shut the program down; returns at once.
    virtual void Quit() = 0;
};
