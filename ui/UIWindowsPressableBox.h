// The mouse and gaze handling the framed boxes (check box, option boxes) share: a press inside
// captures the mouse and draws the box pressed, a release inside activates it; a box disabled,
// hidden or robbed of the capture while pressed stands up without activating. The dwell aims at
// the quarter point, the middle or the three-quarter point of the middle line, whichever is nearest
// the gaze.
//
// GUI thread only, like every element.
#pragma once

#include "ui/UIWindowsStatic.h"

class UIWindowsPressableBox : public UIWindowsStatic {
public:
    int OnLButtonDown(const Vector2<int>& point) override;
    int OnLButtonUp(const Vector2<int>& point) override;
    int OnCaptureLost() override;
    int OnHide() override;
    bool GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) override;

    bool IsPressed() const { return pressed; }

    bool pressed = false;

private:
    bool IsInside(const Vector2<int>& point) const;
    // Gives the mouse back and stands the box up again.
    void EndPress();
};
