/*
 * Keeps a press as one flag, `pressed`: button down sets it, and button up, hiding or a lost
 * capture clears it, with Activate called only from button up.
 */
#include "ui/UIWindowsPressableBox.h"

#include "core/Rounding.h"
#include "ui/UIWindowsRoot.h"

bool UIWindowsPressableBox::IsInside(const Vector2<int>& point) const {
    // Half-open: a box 100 wide takes x from 0 to 99, and an empty one contains no point.
    return 0 <= point.x && point.x < size.x && 0 <= point.y && point.y < size.y;
}

int UIWindowsPressableBox::OnLButtonDown(const Vector2<int>& point) {
    if (IsInside(point) && IsEnabled() && !pressed) {
        if (UIWindowsRoot* root = GetRoot())
            root->SetCapture(this);
        pressed = true;
        Invalidate();
        return 0;
    }
    return UIWindowsStatic::OnLButtonDown(point);
}

int UIWindowsPressableBox::OnLButtonUp(const Vector2<int>& point) {
    if (pressed && IsEnabled()) {
        // Ended before Activate, so whatever that opens finds the box up and its capture released.
        EndPress();
        if (IsInside(point))
            Activate();
        return 0;
    }
    // Disabled while pressed: the mouse must not stay captured by a box that ignores it.
    if (pressed)
        EndPress();
    return UIWindowsStatic::OnLButtonUp(point);
}

int UIWindowsPressableBox::OnCaptureLost() {
    if (!pressed)
        return EventNotHandled;
    pressed = false;
    Invalidate();
    return 0;
}

void UIWindowsPressableBox::EndPress() {
    UIWindowsRoot* root = GetRoot();
    // A capture that another element has taken since is left alone.
    if (root && root->captureElement == this)
        root->ReleaseCapture();
    pressed = false;
    Invalidate();
}

int UIWindowsPressableBox::OnHide() {
    // Hidden while pressed: the mouse goes free and a later release activates nothing.
    if (pressed)
        EndPress();
    return UIWindowsStatic::OnHide();
}

bool UIWindowsPressableBox::GetDwellPoint(const Vector2<int>& gazeRelative, Vector2<int>& out) {
    // Dividing first rounds down: a width of 103 gives the bounds 25 and 75. The gaze's y plays no
    // part.
    out = {ClampAndSnap(gazeRelative.x, size.x / 4, size.x / 4 * 3), size.y / 2};
    return true;
}
