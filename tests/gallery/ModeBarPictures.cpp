// The mode bar in each mouse mode, with the settings locked, with the update notice, at a larger
// floating size, on a 1920 x 1080 screen at 150 % and while the tracker connects; and the tray
// icon's menu.
#include <functional>
#include <memory>

#include "Gallery.h"
#include "core/ConfigStore.h"
#include "gaze/ProgramWindows.h"
#include "support/WaitUntil.h"
#include "tracking/EyeTracker.h"
#include "ui/TreeSupport.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsNotification.h"
#include "windows/GazeControlWindow.h"
#include "windows/Notification.h"

namespace {

constexpr Vector2<int> kBarSize{630, 520};
constexpr Vector2<int> kWideSize{900, 600};

struct BarSetting {
    int mouseMode = 1;
    bool locked = false;
    bool updateNotice = false;
    EyeTracker::EState state = EyeTracker::NoDevice;
};

// The bar, a topmost window of its own, placed over the picture's window by its stored rectangle.
std::function<void(gallery::Stage&)> ComposeBar(BarSetting setting, Vector2<int> size = kBarSize) {
    return [setting, size](gallery::Stage& stage) {
        ConfigStore* store = ConfigStore::Instance();
        store->SetString(CurrentUserProfile, L"default");
        store->SetInt(ActiveScreen, 0);
        store->SetInt(MouseMode, setting.mouseMode);
        store->SetBool(ConfigLocked, setting.locked ? 1 : 0);
        const Vector2<int> origin = stage.ScreenOrigin();
        store->SetString(WindowSetupPLAY, StringW(L"%d;%d;%d;%d", origin.x, origin.y, size.x, size.y));
        EyeTracker* tracker = EyeTracker::Instance();
        tracker->SetState(setting.state);
        stage.FreezeClock(Time::Now());        // the busy ring stands still
        static ProgramWindows noOtherWindows;  // the picture shows this window alone
        GazeControlWindow* bar = GazeControlWindow::InstanceWith(noOtherWindows);
        if (!bar) {
            stage.Fail("no mode bar");
            return;
        }
        stage.AtEnd([bar, tracker] {
            delete bar;
            tracker->SetState(EyeTracker::None);
            ConfigStore::Instance()->SetBool(ConfigLocked, 0);
            ConfigStore::Instance()->SetInt(MouseMode, 1);
        });
        stage.Show();
        bar->Show(ShowDefaultMode);
        treetest::GuiCall::On(bar, [&] {
            bar->GazeTick();
            if (setting.updateNotice) {
                UIWindowsButton* notice = bar->FindChild<UIWindowsButton>(GazeControlWindow::kUpdateCommand);
                notice->Show(ShowDefaultMode);
                notice->SetCurrentOpacity(255);
            }
        });
        WaitUntil([&] {
            bool settled = false;
            treetest::GuiCall::On(bar, [&] { settled = bar->currentOpacity == 255 && bar->fadeTimer == 0; });
            return settled;
        });
        // Fades of the status cell started by the tick: let them end.
        Sleep(600);
        RECT r{};
        GetWindowRect(bar->hwnd, &r);
        if (r.left != origin.x || r.top != origin.y || r.right - r.left != size.x || r.bottom - r.top != size.y)
            stage.Fail("the bar is not where its stored rectangle puts it");
    };
}

void ComposeTrayMenu(gallery::Stage& stage) {
    static ProgramWindows noOtherWindows;  // the picture shows this window alone
    Notification* tray = Notification::InstanceWith(noOtherWindows);
    if (!tray) {
        stage.Fail("no tray icon");
        return;
    }
    stage.Show();
    const Vector2<int> origin = stage.ScreenOrigin();
    SetCursorPos(origin.x + 10, origin.y + 10);
    // The menu opens at the pointer, as after a right click on the icon: the shell sends the
    // release with the old icon protocol and the context-menu notice with the new one.
    PostMessageW(tray->hwnd, WM_TRAY_CALLBACK, 1, WM_RBUTTONUP);
    PostMessageW(tray->hwnd, WM_TRAY_CALLBACK, 1, WM_CONTEXTMENU);
    if (!WaitUntil([&] { return FindWindowW(L"#32768", nullptr) != nullptr; }))
        stage.Fail("the menu did not open");
    stage.AtEnd([tray] {
        PostMessageW(tray->hwnd, WM_CANCELMODE, 0, 0);
        delete tray;
        SetCursorPos(1910, 1070);
    });
}

BarSetting Mode(int mouseMode) {
    BarSetting setting;
    setting.mouseMode = mouseMode;
    return setting;
}

BarSetting Locked() {
    BarSetting setting;
    setting.locked = true;
    return setting;
}

BarSetting WithUpdate() {
    BarSetting setting;
    setting.updateNotice = true;
    setting.state = EyeTracker::Tracking;
    return setting;
}

BarSetting Connecting() {
    BarSetting setting;
    setting.mouseMode = 2;
    setting.state = EyeTracker::Connecting1;
    return setting;
}

// The bar at its minimum size on a 1920 x 1080 screen at 150 %.
gallery::Picture BarAt150Percent(const char* name) {
    const Vector2<double> factor = gallery::FullHdAt150Percent();
    const Vector2<int> size = kBarSize * factor;
    return {name, size, gallery::AtScreenScale(factor, ComposeBar(Mode(2), size))};
}

const gallery::Registration modeBarPictures{
    {"modebar-paused", kBarSize, ComposeBar(Mode(0))},
    {"modebar-move-only", kBarSize, ComposeBar(Mode(1))},
    {"modebar-move-and-click", kBarSize, ComposeBar(Mode(2))},
    {"modebar-drag", kBarSize, ComposeBar(Mode(3))},
    {"modebar-double-click", kBarSize, ComposeBar(Mode(4))},
    {"modebar-settings-locked", kBarSize, ComposeBar(Locked())},
    {"modebar-update-notice", kBarSize, ComposeBar(WithUpdate())},
    {"modebar-connecting", kBarSize, ComposeBar(Connecting())},
    {"modebar-floating-wide", kWideSize, ComposeBar(Mode(2), kWideSize)},
    BarAt150Percent("modebar-at-150-percent"),
    {"tray-menu", {260, 200}, ComposeTrayMenu},
};

}  // namespace
