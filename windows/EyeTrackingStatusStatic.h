// The label that the mode bar and the wizard show while the eye tracker is not tracking: the text
// of the tracker manager's current state. It fades itself out as soon as the tracker tracks and
// back in when it stops. It refreshes on every gaze tick of its window (and every cancelled
// dwell), so it needs no timer and no listener of its own. GUI thread only, like every element.
#pragma once

#include "ui/UIWindowsStatic.h"

class EyeTrackingStatusStatic : public UIWindowsStatic {
public:
    // Starts with the current state's text, even while the tracker tracks.
    EyeTrackingStatusStatic();
    ~EyeTrackingStatusStatic() override;

    // Shows the state's text, or fades out while tracking (unless alwaysShow) or without a text.
    void Refresh();

    int GazeTick() override;
    int CancelDwell() override;

    // Set by the constructor for its first refresh; creators clear it right after construction.
    bool alwaysShow = true;
};
