// An invisible top-level window that owns one icon in the notification area (the tray). The icon
// exists exactly as long as the window: it is added when the window is created and removed when it
// is destroyed. The icon's callback messages go to `OnTrayMessage`, the commands of its popup menu
// to `OnMenuCommand`; a right click builds a fresh popup menu through `FillMenu` and shows it at the
// cursor. Derived windows fill in the icon, its tip and balloon, and their reactions.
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

    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCreate() override;
    void OnDestroy() override;

    // Adds the entries of a popup menu that is about to be shown; the default adds none.
    virtual void FillMenu(HMENU menu);
    // An event on the icon; the low word of lParam is the mouse or balloon message. The default
    // shows the popup menu on a right-button release and takes every event without other action.
    virtual bool OnTrayMessage(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A command of the popup menu (its id in wParam); the default takes none.
    virtual bool OnMenuCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Derived windows set uID, hIcon, szTip and the balloon fields before the window is created.
    NOTIFYICONDATAW iconData;
    bool isVistaOrLater;
    HMENU popupMenu = nullptr;  // the menu of the last right click, owned

protected:
    // Replaces the last popup menu by a new one filled by FillMenu and shows it at the cursor. The
    // chosen entry arrives later as WM_COMMAND.
    void ShowPopupMenu();

private:
    void DestroyPopupMenu();

    bool trackingMenu = false;  // TrackPopupMenu is running
};
