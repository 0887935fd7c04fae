// The root's window-message handlers: painting, window-position notices, mouse, keyboard, focus and
// clipboard routing into the element tree.
#include <windowsx.h>

#include <algorithm>

#include "core/Rounding.h"
#include "ui/DpiScale.h"
#include "ui/MonitorArea.h"
#include "ui/RenderContext.h"
#include "ui/UIWindowsRoot.h"

namespace {

Vector2<int> PointOf(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// A parked minimised window sits here.
constexpr int kMinimisedParking = -32000;

}  // namespace

bool UIWindowsRoot::OnPaint(WPARAM, LPARAM, LRESULT* result) {
    // Always validated: a paint left pending would come back at once, for ever.
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    if (size.x > 0 && size.y >= 0)
        Render();
    EndPaint(hwnd, &paint);
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnEraseBackground(WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnPowerBroadcast(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnDeviceChange(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnInput(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnGetMinMaxInfo(WPARAM, LPARAM lParam, LRESULT* result) {
    if (minSize.x == 0 || minSize.y == 0)
        return false;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = {minSize.x, minSize.y};
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnDisplayChange(WPARAM, LPARAM, LRESULT*) {
    ScreenInfo remeasured(monitorSelector);
    {
        ScopedLock lock(elementLock);
        screen = remeasured;
    }
    if (IsShown())
        FitToMonitors();
    return false;
}

bool UIWindowsRoot::OnDpiChanged(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const int dpiX = LOWORD(wParam);
    const int dpi = HIWORD(wParam);
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    const Rect<int> wanted =
        suggested ? Inclusive(suggested->left, suggested->top, suggested->right - 1, suggested->bottom - 1) : GetRect();
    const bool changed = dpiX > 0 && dpi > 0 && dpi != windowDpi;
    if (changed && windowDpi > 0) {
        const auto scaled = [&](const Vector2<int>& v) {
            return Vector2<int>{MulDiv(v.x, dpi, windowDpi), MulDiv(v.y, dpi, windowDpi)};
        };
        minSize = scaled(minSize);
        if (loweredMinimum_)
            loweredMinimum_ = LoweredMinimum{scaled(loweredMinimum_->own), minSize};
    }
    if (changed)
        FollowMonitorScale({dpiX, dpi}, wanted);
    if (dpi > 0)
        windowDpi = dpi;
    if (suggested)
        PlaceInsideWorkArea(wanted);
    if (changed) {
        // The size may not have changed, so the tree is laid out again for the new factor here.
        Layout();
        Invalidate();
    }
    *result = 0;
    return true;
}

void UIWindowsRoot::FollowMonitorScale(const Vector2<int>& dpi, const Rect<int>& onMonitor) {
    const Vector2<double> before = RenderContext::GetDpiScale();
    const Rect<int> monitor = MonitorAreaNearest(onMonitor).bounds;
    SetThreadDpiScale(ComputeDpiScale(dpi.x, dpi.y, [&monitor] {
        return Vector2<int>(monitor.right - monitor.left + 1, monitor.bottom - monitor.top + 1);
    }));
    const Vector2<double> after = RenderContext::GetDpiScale();
    // The caption strip is a layout value the window set at the factor it was built with.
    if (HasFrame(FrameCustom) && HasBehaviour(WindowHasCaption) && before.y > 0.0 && after.y != before.y) {
        ScopedLock lock(elementLock);
        borderWidths.top = RoundToInt(borderWidths.top * after.y / before.y);
    }
}

bool UIWindowsRoot::OnWindowPosChanging(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnWindowPosChanged(WPARAM, LPARAM lParam, LRESULT*) {
    WindowStateChangedEvent.Fire(true);
    const auto* change = reinterpret_cast<const WINDOWPOS*>(lParam);
    const UINT how = change->flags;
    if (!((how & SWP_NOSIZE) && change->cx == 0 && change->cy == 0)) {
        if (!(how & SWP_NOMOVE))
            position = {change->x, change->y};
        if (!(how & SWP_NOSIZE))
            SetWindowSize({change->cx, change->cy});
        LONG current = GetWindowLongW(hwnd, GWL_STYLE);
        style = (style & ~static_cast<uint32_t>(WS_MINIMIZE)) | (static_cast<uint32_t>(current) & WS_MINIMIZE);
        if (HasFrame(FrameHideWhenMinimised) && !(how & SWP_NOMOVE) && change->x == kMinimisedParking &&
            change->y == kMinimisedParking && (current & WS_VISIBLE))
            Hide();
    }
    // Showing and hiding come with no size (and a zero size in the notice): the tree hears of them
    // whatever the notice carries, or a root would never count as shown.
    if (how & SWP_SHOWWINDOW)
        OnShow();
    if (how & SWP_HIDEWINDOW)
        OnHide();
    return false;
}

bool UIWindowsRoot::OnCreateMessage(WPARAM, LPARAM, LRESULT*) {
    OnCreate();
    return false;
}

bool UIWindowsRoot::OnDestroyMessage(WPARAM, LPARAM, LRESULT*) {
    if (IsShown())
        OnHide();
    OnDestroy();
    flags &= ~ElementVisible;
    return false;
}

bool UIWindowsRoot::OnSize(WPARAM wParam, LPARAM, LRESULT*) {
    // Also where the system does not park minimised windows at the spot above.
    if (wParam == SIZE_MINIMIZED && HasFrame(FrameHideWhenMinimised) && IsShown())
        Hide();
    return false;
}

bool UIWindowsRoot::OnNcMouseMove(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnNcLButtonDown(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnNcLButtonUp(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnNcMouseLeave(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnNcPaint(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnNcActivate(WPARAM wParam, LPARAM, LRESULT*) {
    if (wParam)
        Invalidate();
    return false;
}

// ---- Mouse ----

bool UIWindowsRoot::RouteButton(int (UIWindows::*slot)(const Vector2<int>&), const Vector2<int>& point,
                                LRESULT* result) {
    if (UIWindows* captured = captureElement) {
        Vector2<int> p{point.x - captured->position.x, point.y - captured->position.y};
        if (captured->parent && captured->parent != this) {
            Vector2<int> parentInRoot = captured->parent->GetPositionInRoot();
            p = {p.x - parentInRoot.x, p.y - parentInRoot.y};
        }
        (captured->*slot)(p);
        return true;
    }
    if ((this->*slot)(point) == 0) {
        *result = 0;
        return true;
    }
    return false;
}

bool UIWindowsRoot::OnMouseMoveMessage(WPARAM, LPARAM lParam, LRESULT* result) {
    const Vector2<int> point = PointOf(lParam);
    if (captureElement)
        return RouteButton(&UIWindows::OnMouseMove, point, result);
    std::vector<UIWindows*> under;
    ChildrenAt(point, true, under);
    LeaveHoveredExcept(under);
    if (OnMouseMove(point) == 0) {
        *result = 0;
        return true;
    }
    return false;
}

bool UIWindowsRoot::OnLButtonDownMessage(WPARAM, LPARAM lParam, LRESULT* result) {
    return RouteButton(&UIWindows::OnLButtonDown, PointOf(lParam), result);
}

bool UIWindowsRoot::OnLButtonUpMessage(WPARAM, LPARAM lParam, LRESULT* result) {
    return RouteButton(&UIWindows::OnLButtonUp, PointOf(lParam), result);
}

bool UIWindowsRoot::OnRButtonMessage(WPARAM, LPARAM lParam, LRESULT* result) {
    return RouteButton(&UIWindows::OnRButton, PointOf(lParam), result);
}

bool UIWindowsRoot::OnOtherMouseMessage(WPARAM, LPARAM lParam, LRESULT* result) {
    return RouteButton(&UIWindows::OnMouseExtra, PointOf(lParam), result);
}

bool UIWindowsRoot::OnMButtonMessage(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnExtraMessage(WPARAM, LPARAM, LRESULT*) {
    return false;
}

bool UIWindowsRoot::OnSetCursorMessage(WPARAM, LPARAM, LRESULT* result) {
    // WM_SETCURSOR carries no point: the pointer's own position, in client coordinates.
    POINT cursor;
    if (!GetCursorPos(&cursor) || !ScreenToClient(hwnd, &cursor))
        return false;
    return RouteButton(&UIWindows::OnSetCursor, {static_cast<int>(cursor.x), static_cast<int>(cursor.y)}, result);
}

bool UIWindowsRoot::OnMouseLeaveMessage(WPARAM, LPARAM, LRESULT* result) {
    if (OnMouseLeave() != 0)
        return false;
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnCaptureChangedMessage(WPARAM, LPARAM lParam, LRESULT*) {
    // The root's own ReleaseCapture forgets the element before the message comes, so an element
    // still set here lost the mouse to someone else. Left alone it would stay pressed and take the
    // window's next click.
    UIWindows* lost = captureElement;
    if (!lost || reinterpret_cast<HWND>(lParam) == hwnd)
        return false;
    captureElement = nullptr;
    lost->OnCaptureLost();
    return false;
}

// ---- Keyboard, focus and clipboard ----

bool UIWindowsRoot::RouteKeyToFocus(int (UIWindows::*slot)(int, bool), WPARAM key, bool systemKey, LRESULT* result) {
    UIWindows* focus = focusElement;
    if (!focus || (focus->*slot)(static_cast<int>(key), systemKey) != 0)
        return false;
    *result = 0;
    return true;
}

bool UIWindowsRoot::RouteToFocus(int (UIWindows::*slot)(), LRESULT* result) {
    UIWindows* focus = focusElement;
    if (!focus || (focus->*slot)() != 0)
        return false;
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnSysKeyDown(WPARAM wParam, LPARAM, LRESULT* result) {
    return RouteKeyToFocus(&UIWindows::OnKeyDown, wParam, true, result);
}

bool UIWindowsRoot::OnSysKeyUp(WPARAM wParam, LPARAM, LRESULT* result) {
    return RouteKeyToFocus(&UIWindows::OnKeyUp, wParam, true, result);
}

bool UIWindowsRoot::OnKeyDownMessage(WPARAM wParam, LPARAM, LRESULT* result) {
    return RouteKeyToFocus(&UIWindows::OnKeyDown, wParam, false, result);
}

bool UIWindowsRoot::OnKeyUpMessage(WPARAM wParam, LPARAM, LRESULT* result) {
    return RouteKeyToFocus(&UIWindows::OnKeyUp, wParam, false, result);
}

bool UIWindowsRoot::OnCharMessage(WPARAM wParam, LPARAM, LRESULT* result) {
    // Through the root's OnChar, which offers the character to the focus element first: Esc,
    // which an edit does not take as text, still closes the modal panel the edit is in.
    if (OnChar(static_cast<wchar_t>(wParam)) != 0)
        return false;
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnClose(WPARAM, LPARAM, LRESULT* result) {
    if (!HasFrame(FrameCloseHides))
        return false;  // the window is destroyed
    Hide();
    *result = 0;
    return true;
}

bool UIWindowsRoot::OnSetFocusMessage(WPARAM, LPARAM, LRESULT* result) {
    return RouteToFocus(&UIWindows::OnSetFocus, result);
}

bool UIWindowsRoot::OnKillFocusMessage(WPARAM, LPARAM, LRESULT* result) {
    return RouteToFocus(&UIWindows::OnKillFocus, result);
}

bool UIWindowsRoot::OnCutMessage(WPARAM, LPARAM, LRESULT* result) {
    return RouteToFocus(&UIWindows::OnCut, result);
}

bool UIWindowsRoot::OnCopyMessage(WPARAM, LPARAM, LRESULT* result) {
    return RouteToFocus(&UIWindows::OnCopy, result);
}

bool UIWindowsRoot::OnPasteMessage(WPARAM, LPARAM, LRESULT* result) {
    return RouteToFocus(&UIWindows::OnPaste, result);
}
