// The program's icon in Wine's notification area: it exists with its window, takes the colour of
// the tracker's status, tells the state in its tooltip and in one balloon per notice, and its menu,
// filled on a real menu handle, acts through the program's other windows and its life cycle.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "support/IconPixels.h"
#include "ModeBarSupport.h"
#include "core/UniqueHandle.h"
#include "ui/ControlSupport.h"
#include "windows/Notification.h"

using modebartest::RecordingWindows;
using treetest::GuiCall;

namespace {

struct MenuTraits {
    static HMENU Invalid() noexcept { return nullptr; }
    static void Close(HMENU h) noexcept { DestroyMenu(h); }
};
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;

bool IconExists(HWND owner) {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof(probe);
    probe.hWnd = owner;
    probe.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// The colour of the icon's middle pixel.
Color32i IconCentre(HICON icon) {
    const auto pixels = ReadIconBitmap(icon);
    if (!pixels)
        return {};
    const uint32_t p = pixels->At(pixels->width / 2, pixels->height / 2);
    return {static_cast<uint8_t>((p >> 16) & 0xff), static_cast<uint8_t>((p >> 8) & 0xff),
            static_cast<uint8_t>(p & 0xff), static_cast<uint8_t>(p >> 24)};
}

struct MenuEntry {
    UINT id;
    std::wstring text;
    bool separator;
    bool greyed;
    bool isDefault;
    bool operator==(const MenuEntry&) const = default;
};

void PrintTo(const MenuEntry& e, std::ostream* out) {
    *out << e.id << (e.separator ? " separator" : "") << (e.greyed ? " greyed" : "") << (e.isDefault ? " default" : "")
         << " \"" << std::string(e.text.begin(), e.text.end()) << "\"";
}

std::vector<MenuEntry> Entries(HMENU menu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = 128;
        GetMenuItemInfoW(menu, i, TRUE, &item);
        // A separator counts as greyed on some systems: only entries have a state worth comparing.
        const bool separator = (item.fType & MFT_SEPARATOR) != 0;
        entries.push_back({item.wID, text, separator, !separator && (item.fState & MFS_GRAYED) != 0,
                           (item.fState & MFS_DEFAULT) != 0});
    }
    return entries;
}

class TrayIcon : public testing::Test {
protected:
    void SetUp() override {
        controltest::ParkPointer();
        modebartest::ResetSettings();
        Notification::applicationActions = &windows;
        tray = Notification::InstanceWith(windows);
        ASSERT_NE(tray, nullptr);
        ASSERT_NE(tray->hwnd, nullptr);
        // The test runs the status passes itself, one at a time.
        OnGui([&] {
            tray->StopTimer(tray, tray->statusTimer);
            tray->statusTimer = 0;
        });
    }
    void TearDown() override {
        delete tray;
        Notification::applicationActions = nullptr;
        tracker->SetState(EyeTracker::None);
    }
    void OnGui(const std::function<void()>& body) { ASSERT_TRUE(GuiCall::On(tray, body)); }
    // One status pass; whether it asked for a balloon, and with which text.
    struct Pass {
        bool balloon;
        std::wstring text;
    };
    Pass RunPass() {
        Pass pass{};
        OnGui([&] {
            tray->RefreshStatus();
            pass = {(tray->iconData.uFlags & NIF_INFO) != 0, tray->iconData.szInfo};
        });
        return pass;
    }

    // Read on the icon's GUI thread: its status timer replaces (and destroys) the icon there.
    Color32i ShownIconCentre() {
        Color32i centre{};
        OnGui([&] { centre = IconCentre(tray->iconData.hIcon); });
        return centre;
    }

    RecordingWindows windows;
    EyeTracker* tracker = EyeTracker::Instance();
    Notification* tray = nullptr;
};

TEST_F(TrayIcon, ExistsWithItsWindowAndLeavesWithIt) {
    WCHAR name[64] = {};
    GetClassNameW(tray->hwnd, name, 64);
    EXPECT_STREQ(name, L"Notification Window");
    const HWND window = tray->hwnd;
    EXPECT_TRUE(IconExists(window));
    EXPECT_EQ(tray->iconData.uTimeout, 30000u);
    delete tray;
    tray = nullptr;
    EXPECT_FALSE(IconExists(window));
}

// Also after other windows of the process were drawn and closed before (the dimming box's tests
// run first beside it): under Wine such windows used to leave picture drawing empty.
TEST_F(TrayIcon, TakesTheColourOfTheTrackingStatus) {
    RunPass();
    EXPECT_EQ(ShownIconCentre(), tracker->GetTrackingStatus().colour);

    // Eyes well placed and gaze arriving: the worker's passes move the colour away from grey.
    controltest::GazeRig rig{EyeTracker::kActivateByDwell};
    const Color32i before = tracker->GetTrackingStatus().colour;
    TrackingStatus status;
    for (TrackingStatusEye* eye : {&status.left, &status.right, &status.both})
        eye->positionRating = {0.0, 0.0, 0.0};
    for (int i = 0; i < 10 && tracker->GetTrackingStatus().colour == before; ++i) {
        rig.Look({500, 500}, 50);
        tracker->OnTrackingStatus(status);
        rig.Pass();
    }
    const Color32i after = tracker->GetTrackingStatus().colour;
    ASSERT_NE(after, before);
    RunPass();
    EXPECT_EQ(ShownIconCentre(), after);
    EXPECT_TRUE(IconExists(tray->hwnd));
}

TEST_F(TrayIcon, ShowsOneBalloonPerStateNoticeAndNoneWhileTheWizardIsShownOrBeforeTheUserStarted) {
    const std::wstring title = LocalizedText(1001).GetText().CStr();
    auto stateText = [&](int32_t) { return std::wstring(tracker->GetStateText().GetText().CStr()); };

    tracker->SetState(EyeTracker::NoDevice);
    Pass pass = RunPass();
    EXPECT_TRUE(pass.balloon);
    EXPECT_EQ(pass.text, stateText(EyeTracker::NoDevice));
    EXPECT_EQ(tray->iconData.szTip, title + L"\r\n" + stateText(EyeTracker::NoDevice));
    EXPECT_EQ(tray->iconData.szInfoTitle, title);
    EXPECT_EQ(tray->iconData.dwInfoFlags & 0x33, static_cast<DWORD>(NIIF_ERROR | NIIF_LARGE_ICON));

    // The same state again, also when only the colour changed: no second balloon (and no sound).
    EXPECT_FALSE(RunPass().balloon);
    tray->lastStatusColor = {1, 2, 3, 255};
    EXPECT_FALSE(RunPass().balloon);

    tracker->SetState(EyeTracker::Tracking);
    pass = RunPass();
    EXPECT_TRUE(pass.balloon);
    EXPECT_EQ(pass.text, stateText(EyeTracker::Tracking));
    EXPECT_EQ(tray->iconData.dwInfoFlags & 0x33, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND));
    EXPECT_FALSE(RunPass().balloon);

    treetest::TestRoot wizard(0, 0, 10, 10);
    wizard.flags |= ElementVisible;
    windows.wizard = &wizard;
    tracker->SetState(EyeTracker::ConnectionLost);
    pass = RunPass();
    EXPECT_FALSE(pass.balloon);
    EXPECT_FALSE(tray->iconData.uFlags & NIF_SHOWTIP);
    windows.wizard = nullptr;

    ConfigStore::Instance()->SetBool(StartedByUser, 0);
    tracker->SetState(EyeTracker::Connecting1);
    EXPECT_FALSE(RunPass().balloon);
}

TEST_F(TrayIcon, ItsMenuOffersTheWindowsTheUpdateAndQuitAndEachEntryActs) {
    UniqueMenu menu(CreatePopupMenu());
    OnGui([&] { tray->FillMenu(menu.Get()); });
    auto text = [](unsigned id) { return std::wstring(LocalizedText(id).GetText().CStr()); };
    const std::vector<MenuEntry> expected = {
        {101, text(1149), false, false, true}, {113, text(1150), false, false, false},
        {0, L"", true, false, false},          {115, text(1151), false, false, false},
        {0, L"", true, false, false},          {102, text(1154), false, false, false},
    };
    EXPECT_EQ(Entries(menu.Get()), expected);

    struct Case {
        UINT command;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {101, {"show mode bar", "resume"}},
        {113, {"resume", "settings", "hide mode bar"}},
        {115, {"about"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        windows.Clear();
        EXPECT_EQ(SendMessageW(tray->hwnd, WM_COMMAND, c.command, 0), 0);
        EXPECT_EQ(windows.Calls(), c.calls);
    }
    // A double click on the icon is the first entry.
    windows.Clear();
    SendMessageW(tray->hwnd, WM_TRAY_CALLBACK, 1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(windows.Calls(), (std::vector<std::string>{"show mode bar", "resume"}));

    // Quit takes the icon away before the program is asked to end.
    windows.Clear();
    const HWND window = tray->hwnd;
    SendMessageW(window, WM_COMMAND, 102, 0);
    EXPECT_FALSE(IconExists(window));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(windows.Calls(), std::vector<std::string>{"quit"});
}

}  // namespace
