/*
 * Keeps a label in step with the tracker manager: construction, gaze ticks and cancelled dwells
 * all go through Refresh, which reads the current state afresh, without remembering the last one,
 * and either sets the text and fades in or fades out.
 */
#include "windows/EyeTrackingStatusStatic.h"

#include "tracking/EyeTracker.h"

EyeTrackingStatusStatic::EyeTrackingStatusStatic() {
    Refresh();
}

EyeTrackingStatusStatic::~EyeTrackingStatusStatic() = default;

void EyeTrackingStatusStatic::Refresh() {
    EyeTracker* tracker = EyeTracker::Existing();
    constexpr int32_t kTrackingSeverity = 1;
    if (!alwaysShow && tracker && tracker->GetStateSeverity() == kTrackingSeverity) {
        FadeTo(0);
        return;
    }
    const LocalizedText text = tracker ? tracker->GetStateText() : LocalizedText(L"");
    if (text.IsEmpty()) {
        FadeTo(0);
        return;
    }
    SetText(text);
    FadeIn();
}

int EyeTrackingStatusStatic::GazeTick() {
    Refresh();
    return UIWindowsControl::GazeTick();
}

int EyeTrackingStatusStatic::CancelDwell() {
    Refresh();
    return UIWindowsControl::GazeTick();
}
