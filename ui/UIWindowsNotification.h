// An invisible top-level window that owns one icon in the notification area (the tray). The icon
// exists as long as the window: it is added when the window is created and removed when it is
// destroyed. An add the shell refuses (a shell not ready yet) is tried again every second, and a
// shell that starts again ("TaskbarCreated") gets the icon again. The icon's callback messages go to
// `OnTrayMessage`, the commands of its popup menu to `OnMenuCommand`; the icon's context menu (a
// right click, the context-menu key, Enter on the icon) builds a fresh popup menu through
// `FillMenu` and shows it at the cursor. Derived windows fill in the icon, its tip and balloon, and
// their reactions.
//
// Like every root it lives on its own GUI thread; the menu and the record belong to that thread.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "ui/UIWindowsRoot.h"

// The message the notification area sends to the window for events on its icon.
constexpr UINT WM_TRAY_CALLBACK = WM_USER + 2;

class UIWindowsNotification : public UIWindowsRoot {
public:
    UIWindowsNotification();
    ~UIWindowsNotification() override;

    static constexpr int kAddRetryMs = 1000;

    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCreate() override;
    void OnDestroy() override;
    int OnTimer(int timerId) override;

    // Adds the entries of a popup menu that is about to be shown; the default adds none.
    virtual void FillMenu(HMENU menu);
    // An event on the icon; the low word of lParam is the mouse, key or balloon message. The default
    // shows the popup menu where IsMenuRequest says and takes every event without other action.
    virtual bool OnTrayMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A command of the popup menu (its id in wParam); the default takes none.
    virtual bool OnMenuCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Whether the icon is in the notification area now.
    bool IsIconAdded() const { return iconAdded; }

    // Derived windows set uID, hIcon, szTip and the balloon fields before the window is created.
    NOTIFYICONDATAW iconData;
    bool isVistaOrLater;
    HMENU popupMenu = nullptr;  // the menu of the last right click, owned

protected:
    // The one door to the shell's Shell_NotifyIconW; tests stand in for a shell that refuses.
    virtual bool NotifyShell(DWORD message, NOTIFYICONDATAW* data);
    // Whether a callback event (the low word of its lParam) asks for the context menu. Once the
    // shell took the icon's version, a right click arrives as a release followed by WM_CONTEXTMENU,
    // which also comes for the context-menu key; Enter on the icon is NIN_KEYSELECT. A shell that
    // took no version sends only the release.
    bool IsMenuRequest(UINT event) const;

    // Replaces the last popup menu by a new one filled by FillMenu and shows it at the cursor. The
    // chosen entry arrives later as WM_COMMAND.
    void ShowPopupMenu();

private:
    void DestroyPopupMenu();
    // Adds the icon and sets its version; on a refusal starts the retry timer.
    void AddIcon();
    void StopAddRetry();

    bool trackingMenu = false;  // TrackPopupMenu is running
    bool iconAdded = false;     // GUI thread only
    bool versionTaken = false;  // the shell accepted the icon's version
    int32_t addRetryTimer = 0;  // root timer id while an add waits for its next try
};
