// The notification-area window on its own GUI thread, with Wine's notification area: the icon's
// lifetime (a refused add tried again, a restarted shell given the icon again), the callback
// messages sent to the real window, and the popup menu of the icon's context menu.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <vector>

#include "TreeSupport.h"
#include "ui/UIWindowsNotification.h"

using namespace treetest;

namespace {

constexpr UINT kIconId = 41;
constexpr UINT kEntryId = 7;

// Whether the notification area holds the icon (owner, id): only an existing icon can be modified.
bool IconExists(HWND owner, UINT id) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = owner;
    probe.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// A notification window that records what reaches its operations (on its GUI thread).
class TrayProbe : public UIWindowsNotification {
public:
    TrayProbe() {
        windowClass.lpszClassName = L"Tray Test Window";
        iconData.uID = kIconId;
        iconData.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wcscpy_s(iconData.szTip, L"tray test");
        iconData.uTimeout = 30000;  // shares its place with the version that creation sets
    }
    ~TrayProbe() override { Close(); }

    void FillMenu(HMENU menu) override {
        AppendMenuW(menu, MF_STRING, kEntryId, L"Entry");
        menus.push_back(menu);
        ++fills;
    }
    bool OnTrayMessage(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        bool taken = UIWindowsNotification::OnTrayMessage(wParam, lParam, result);
        answers.push_back(taken);
        ++trayMessages;
        return taken;
    }
    // Whether the icon outlived the window's own destroy handling (the platform may remove the icons
    // of a dead window by itself a moment later).
    void OnDestroy() override {
        const HWND window = hwnd;
        UIWindowsNotification::OnDestroy();
        iconAfterDestroy = IconExists(window, kIconId);
    }
    bool OnMenuCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        commands.push_back(LOWORD(wParam));
        return UIWindowsNotification::OnMenuCommand(wParam, lParam, result);
    }
    // A shell that refuses the first adds, or the icon's version.
    bool NotifyShell(DWORD message, NOTIFYICONDATAW* data) override {
        if (message == NIM_ADD) {
            ++adds;
            if (refusedAdds > 0) {
                --refusedAdds;
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
        }
        if (message == NIM_SETVERSION && refuseVersion)
            return false;
        return UIWindowsNotification::NotifyShell(message, data);
    }
    using UIWindowsNotification::IsMenuRequest;

    std::vector<HMENU> menus;
    std::vector<bool> answers;
    std::vector<WORD> commands;
    std::atomic<int> fills{0};
    std::atomic<int> trayMessages{0};
    std::atomic<bool> iconAfterDestroy{true};
    std::atomic<int> adds{0};
    int refusedAdds = 0;
    bool refuseVersion = false;
};

class NotificationWindow : public testing::Test {
protected:
    void SetUp() override {
        SetCursorPos(1910, 1070);  // menus open at the pointer: in a corner, away from other windows
        tray.Start();
        ASSERT_NE(tray.hwnd, nullptr);
        if (!IconExists(tray.hwnd, kIconId))
            GTEST_SKIP() << "no notification area answers here";
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(&tray, body)); }

    // A right click on the icon as the notification area reports it to an icon with a version: the
    // release, then the context menu. Posted, since the menu keeps the window's thread busy until
    // it closes.
    static constexpr int kMessagesPerClick = 2;
    void RightClick() {
        PostMessageW(tray.hwnd, WM_TRAY_CALLBACK, kIconId, WM_RBUTTONUP);
        PostMessageW(tray.hwnd, WM_TRAY_CALLBACK, kIconId, WM_CONTEXTMENU);
    }

    // Closes the open menu from inside its own loop, which still runs calls sent to the window.
    void CloseMenu() {
        OnGui([] { EndMenu(); });
    }

    TrayProbe tray;
};

TEST_F(NotificationWindow, TheIconLivesAsLongAsTheWindow) {
    EXPECT_EQ(tray.iconData.hWnd, tray.hwnd.load());
    EXPECT_EQ(tray.iconData.uTimeout, 30000u);  // put back after the version was set
    const HWND window = tray.hwnd;
    tray.Close();  // no menu was ever shown
    EXPECT_EQ(tray.hwnd, nullptr);
    EXPECT_FALSE(tray.iconAfterDestroy);
    EXPECT_FALSE(IconExists(window, kIconId));
}

TEST_F(NotificationWindow, EventsOtherThanAMenuRequestAreTakenWithoutAction) {
    // The release of a right click included: the context menu event that follows it opens the menu.
    const LPARAM events[] = {WM_MOUSEMOVE,
                             WM_LBUTTONDOWN,
                             WM_LBUTTONUP,
                             WM_LBUTTONDBLCLK,
                             WM_RBUTTONDOWN,
                             WM_RBUTTONUP,
                             NIN_BALLOONSHOW,
                             NIN_BALLOONHIDE,
                             NIN_BALLOONUSERCLICK,
                             NIN_SELECT,
                             MAKELPARAM(WM_LBUTTONUP, kIconId)};
    for (LPARAM event : events) {
        // A menu opened by mistake would keep the call from returning.
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(tray.hwnd, WM_TRAY_CALLBACK, kIconId, event, SMTO_NORMAL, 5000, &answer), 0)
            << std::hex << event;
        if (tray.fills != 0)
            CloseMenu();
    }
    OnGui([&] {
        EXPECT_EQ(tray.answers, std::vector<bool>(std::size(events), true));
        EXPECT_EQ(tray.fills, 0);
        EXPECT_EQ(tray.popupMenu, nullptr);
    });

    // Menu commands reach their own operation, which by default takes none.
    SendMessageW(tray.hwnd, WM_COMMAND, kEntryId, 0);
    OnGui([&] { EXPECT_EQ(tray.commands, std::vector<WORD>{kEntryId}); });
}

TEST_F(NotificationWindow, EachRightClickReplacesTheMenuOfTheLastOne) {
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        RightClick();
        ASSERT_TRUE(WaitUntil([&] { return tray.fills == click; }));
        CloseMenu();
        ASSERT_TRUE(WaitUntil([&] { return tray.trayMessages == click * kMessagesPerClick; }));
    }
    OnGui([&] {
        ASSERT_EQ(tray.menus.size(), 2u);
        EXPECT_FALSE(IsMenu(tray.menus[0]));
        EXPECT_TRUE(IsMenu(tray.menus[1]));
        EXPECT_EQ(tray.popupMenu, tray.menus[1]);
        EXPECT_EQ(GetMenuItemID(tray.popupMenu, 0), kEntryId);
    });
    // The last menu goes with the window.
    HMENU last = tray.menus[1];
    tray.Close();
    EXPECT_FALSE(IsMenu(last));
}

// The context-menu key and Enter on the icon open the menu as a right click does; the shell that
// took version 4 puts the icon's id in the high word and the pointer in wParam.
TEST_F(NotificationWindow, TheContextMenuKeyAndEnterOnTheIconOpenTheMenu) {
    const struct {
        const char* what;
        WPARAM wParam;
        LPARAM lParam;
    } requests[] = {
        {"context menu", kIconId, WM_CONTEXTMENU},
        {"keyboard select", kIconId, NIN_KEYSELECT},
        {"context menu, version 4", MAKEWPARAM(1900, 1060), MAKELPARAM(WM_CONTEXTMENU, kIconId)},
        {"keyboard select, version 4", MAKEWPARAM(1900, 1060), MAKELPARAM(NIN_KEYSELECT, kIconId)},
    };
    int opened = 0;
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        PostMessageW(tray.hwnd, WM_TRAY_CALLBACK, r.wParam, r.lParam);
        ++opened;
        ASSERT_TRUE(WaitUntil([&] { return tray.fills == opened; }));
        CloseMenu();
        ASSERT_TRUE(WaitUntil([&] { return tray.trayMessages == opened; }));
    }
}

// A shell that took no version reports a right click only by its release.
TEST(NotificationWindowWithoutVersion, OpensTheMenuOnTheRightRelease) {
    TrayProbe tray;
    tray.refuseVersion = true;
    tray.Start();
    ASSERT_NE(tray.hwnd, nullptr);
    ASSERT_TRUE(GuiCall::On(&tray, [&] {
        EXPECT_TRUE(tray.IsMenuRequest(WM_RBUTTONUP));
        EXPECT_FALSE(tray.IsMenuRequest(WM_CONTEXTMENU));
    }));
}

// The shell ending loses every icon; the new one announces itself to every top-level window.
TEST_F(NotificationWindow, ARestartedShellGetsTheIconAgain) {
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof(gone);
    gone.hWnd = tray.hwnd;
    gone.uID = kIconId;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));  // as the ended shell took it
    ASSERT_FALSE(IconExists(tray.hwnd, kIconId));
    SendMessageW(tray.hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(IconExists(tray.hwnd, kIconId));
    OnGui([&] { EXPECT_TRUE(tray.IsIconAdded()); });
}

// A shell not ready yet (at log-on) refuses the first adds: the icon comes once it takes one.
TEST(NotificationWindowRefused, TheFirstAddIsTriedAgainUntilTheShellTakesIt) {
    TrayProbe tray;
    tray.refusedAdds = 2;
    tray.Start();
    ASSERT_NE(tray.hwnd, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return tray.adds == 3; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return IconExists(tray.hwnd, kIconId); }));
    const HWND window = tray.hwnd;
    tray.Close();
    EXPECT_FALSE(IconExists(window, kIconId));
    EXPECT_EQ(tray.adds, 3) << "no add after the icon was taken";
}

TEST_F(NotificationWindow, ARightClickWhileTheMenuIsOpenLeavesThatMenuAlone) {
    RightClick();
    ASSERT_TRUE(WaitUntil([&] { return tray.fills == 1; }));
    RightClick();
    // The menu's loop dispatches the second click while the first is still being handled.
    EXPECT_TRUE(WaitUntil([&] { return tray.trayMessages == 1 + kMessagesPerClick; }, 3000))
        << "the second click opened a menu too";
    OnGui([&] {
        EXPECT_EQ(tray.fills, 1);
        EXPECT_TRUE(IsMenu(tray.menus[0]));
        EXPECT_EQ(tray.popupMenu, tray.menus[0]);
    });
    for (int attempt = 0; attempt < 3 && tray.trayMessages < 2 * kMessagesPerClick; ++attempt) {
        CloseMenu();
        WaitUntil([&] { return tray.trayMessages == 2 * kMessagesPerClick; }, 1000);
    }
    EXPECT_EQ(tray.trayMessages, 2 * kMessagesPerClick);
}

TEST_F(NotificationWindow, ClosingTheWindowWithItsMenuOpenRemovesIconAndMenu) {
    const HWND window = tray.hwnd;
    RightClick();
    ASSERT_TRUE(WaitUntil([&] { return tray.fills == 1; }));
    tray.Close();  // from this thread, while the GUI thread is in the menu's loop
    EXPECT_EQ(tray.hwnd, nullptr);
    EXPECT_FALSE(tray.iconAfterDestroy);
    EXPECT_FALSE(IconExists(window, kIconId));
    EXPECT_FALSE(IsMenu(tray.menus[0]));
    EXPECT_EQ(tray.popupMenu, nullptr);
}

}  // namespace
