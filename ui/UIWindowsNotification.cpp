#include "ui/UIWindowsNotification.h"

#include <cstring>

#include "core/Log.h"
#include "core/WindowsVersion.h"

// The record sizes the notification area knows: the full one since Windows Vista, the one without
// the balloon icon before. They differ between the two architectures.
#if defined(__i386__)
static_assert(sizeof(NOTIFYICONDATAW) == 956 && NOTIFYICONDATAW_V3_SIZE == 952);
#endif

UIWindowsNotification::UIWindowsNotification() : isVistaOrLater(IsWindowsVersionAtLeast(0)) {
    std::memset(&iconData, 0, sizeof(iconData));
    iconData.cbSize = isVistaOrLater ? sizeof(NOTIFYICONDATAW) : NOTIFYICONDATAW_V3_SIZE;
    iconData.uCallbackMessage = WM_TRAY_CALLBACK;
    iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_STATE | NIF_INFO | NIF_SHOWTIP;
    iconData.dwState = 0;
}

UIWindowsNotification::~UIWindowsNotification() {
    Close();
    DestroyPopupMenu();
}

bool UIWindowsNotification::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_COMMAND && OnMenuCommand(wParam, lParam, result))
        return true;
    if (msg == WM_TRAY_CALLBACK && OnTrayMessage(wParam, lParam, result))
        return true;
    return UIWindowsRoot::HandleMessage(msg, wParam, lParam, result);
}

void UIWindowsNotification::OnCreate() {
    iconData.hWnd = hwnd;
    if (!Shell_NotifyIconW(NIM_ADD, &iconData))
        LogWin32Failure(L"Notification area", L"adding the icon", GetLastError());
    // The handlers read only the low word of a callback's lParam, the mouse message under either
    // version. The version shares its place with the balloon time-out, which derived windows set.
    const UINT timeout = iconData.uTimeout;
    iconData.uVersion = isVistaOrLater ? NOTIFYICON_VERSION : NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &iconData);
    iconData.uTimeout = timeout;
    UIWindowsRoot::OnCreate();
}

void UIWindowsNotification::OnDestroy() {
    // A menu still open is closed first; ShowPopupMenu destroys it once its tracking has returned.
    if (trackingMenu)
        EndMenu();
    else
        DestroyPopupMenu();
    if (!Shell_NotifyIconW(NIM_DELETE, &iconData))
        LogWin32Failure(L"Notification area", L"removing the icon", GetLastError());
    UIWindowsRoot::OnDestroy();
}

void UIWindowsNotification::FillMenu(HMENU) {}

bool UIWindowsNotification::OnTrayMessage(WPARAM, LPARAM lParam, LRESULT*) {
    if (LOWORD(lParam) == WM_RBUTTONUP)
        ShowPopupMenu();
    return true;
}

bool UIWindowsNotification::OnMenuCommand(WPARAM, LPARAM, LRESULT*) {
    return false;
}

void UIWindowsNotification::ShowPopupMenu() {
    // The menu's own message loop dispatches further icon events: a right click arriving while the
    // menu is open must not destroy the menu that is being tracked.
    if (trackingMenu)
        return;
    DestroyPopupMenu();
    popupMenu = CreatePopupMenu();
    if (!popupMenu) {
        LogWin32Failure(L"Notification area", L"CreatePopupMenu", GetLastError());
        return;
    }
    FillMenu(popupMenu);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(hwnd);
    POINT cursor{};
    GetCursorPos(&cursor);
    trackingMenu = true;
    TrackPopupMenu(popupMenu, 0, cursor.x, cursor.y, 0, hwnd, nullptr);
    trackingMenu = false;
    if (HWND window = hwnd)
        PostMessageW(window, WM_NULL, 0, 0);
    else
        DestroyPopupMenu();  // the window went away while the menu was open
}

void UIWindowsNotification::DestroyPopupMenu() {
    if (popupMenu) {
        DestroyMenu(popupMenu);
        popupMenu = nullptr;
    }
}
