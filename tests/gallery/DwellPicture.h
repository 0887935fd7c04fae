// A dwell in progress on a control, for pictures of controls under the gaze: the control lit up
// and the dwell overlay's countdown at the point the control chooses for the gaze.
#pragma once

#include "Gallery.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsControl.h"
#include "ui/UIWindowsDwellOverlay.h"

namespace gallery {

// The countdown a third of the way; gazeRelative is where the eyes rest, relative to the control.
// Call after Stage::Show. The overlay goes when the picture has been taken.
inline void ShowDwellOn(Stage& stage, UIWindowsControl* control, const Vector2<int>& gazeRelative) {
    UIWindowsDwellOverlay* overlay = UIWindowsDwellOverlay::Instance();
    if (!overlay) {
        stage.Fail("no dwell overlay");
        return;
    }
    stage.AtEnd([] { delete UIWindowsDwellOverlay::Existing(); });
    stage.FreezeClock(Time::Now());
    Vector2<int> point;
    bool dwells = false;
    stage.OnGui([&] {
        control->highlightLevel = 255;  // the gaze lights it up
        dwells = control->GetDwellPoint(gazeRelative, point);
        const Vector2<int> at = control->GetPositionInRoot();
        point = {point.x + at.x, point.y + at.y};
    });
    if (!dwells)
        stage.Fail("the control takes no dwell there");
    treetest::GuiCall::On(overlay, [&] {
        overlay->icon->SetStyle(DwellStyleCircle);
        overlay->icon->step = 0;
        overlay->icon->delay = 0;
        overlay->icon->duration = 900;
        overlay->icon->SetDiameter(56);
    });
    const Vector2<int> origin = stage.ScreenOrigin();
    overlay->StartDwellAt({origin.x + point.x, origin.y + point.y}, control);
    stage.AdvanceClock(300);
    // The overlay is a window of its own: the picture waits until it shows the countdown.
    const bool drawn = WaitUntil([&] {
        bool shown = false;
        treetest::GuiCall::On(overlay, [&] {
            shown = overlay->IsShown() && overlay->icon->IsShown() && overlay->icon->CurrentCircleDiameter() > 0;
            if (shown)
                overlay->Render();
        });
        return shown;
    });
    if (!drawn)
        stage.Fail("the dwell countdown did not show");
}

}  // namespace gallery
