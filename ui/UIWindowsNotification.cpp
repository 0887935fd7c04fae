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
    // Registered once per session; every top-level window hears it when the shell (re)starts.
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (msg == WM_COMMAND && OnMenuCommand(wParam, lParam, result))
        return true;
    if (msg == WM_TRAY_CALLBACK && OnTrayMessage(wParam, lParam, result))
        return true;
    if (taskbarCreated != 0 && msg == taskbarCreated) {
        // The new shell knows no icon: the old one went with the shell that ended.
        iconAdded = false;
        AddIcon();
        *result = 0;
        return true;
    }
    return UIWindowsRoot::HandleMessage(msg, wParam, lParam, result);
}

void UIWindowsNotification::OnCreate() {
    iconData.hWnd = hwnd;
    AddIcon();
    UIWindowsRoot::OnCreate();
}

bool UIWindowsNotification::NotifyShell(DWORD message, NOTIFYICONDATAW* data) {
    return Shell_NotifyIconW(message, data) != FALSE;
}

void UIWindowsNotification::AddIcon() {
    if (iconAdded)
        return;
    if (!NotifyShell(NIM_ADD, &iconData)) {
        // A shell still starting (at log-on) refuses: tried again until it takes the icon.
        if (addRetryTimer == 0) {
            LogWin32Failure(L"Notification area", L"adding the icon", GetLastError());
            addRetryTimer = StartTimer(this, kAddRetryMs);
        }
        return;
    }
    iconAdded = true;
    StopAddRetry();
    // The handlers read only the low word of a callback's lParam: the event under either version.
    // The version shares its place with the balloon time-out, which derived windows set.
    const UINT timeout = iconData.uTimeout;
    iconData.uVersion = isVistaOrLater ? NOTIFYICON_VERSION_4 : NOTIFYICON_VERSION;
    versionTaken = NotifyShell(NIM_SETVERSION, &iconData);
    iconData.uTimeout = timeout;
}

void UIWindowsNotification::StopAddRetry() {
    if (addRetryTimer != 0)
        StopTimer(this, addRetryTimer);
    addRetryTimer = 0;
}

int UIWindowsNotification::OnTimer(int timerId) {
    if (timerId != 0 && timerId == addRetryTimer) {
        AddIcon();
        return 0;
    }
    return UIWindowsRoot::OnTimer(timerId);
}

void UIWindowsNotification::OnDestroy() {
    // A menu still open is closed first; ShowPopupMenu destroys it once its tracking has returned.
    if (trackingMenu)
        EndMenu();
    else
        DestroyPopupMenu();
    StopAddRetry();
    if (iconAdded && !NotifyShell(NIM_DELETE, &iconData))
        LogWin32Failure(L"Notification area", L"removing the icon", GetLastError());
    iconAdded = false;
    UIWindowsRoot::OnDestroy();
}

void UIWindowsNotification::FillMenu(HMENU) {}

bool UIWindowsNotification::IsMenuRequest(UINT event) const {
    if (!versionTaken)
        return event == WM_RBUTTONUP;
    return event == WM_CONTEXTMENU || event == NIN_KEYSELECT;
}

bool UIWindowsNotification::OnTrayMessage(WPARAM, LPARAM lParam, LRESULT*) {
    if (IsMenuRequest(LOWORD(lParam)))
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
