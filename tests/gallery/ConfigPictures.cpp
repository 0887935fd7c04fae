// The settings window: each of its five pages, also on a 1920 x 1080 screen at 150 %, the profile
// header with two profiles and the shortcuts page with keys set. Each picture starts from settings
// of its own in the registry.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "Gallery.h"
#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "gaze/ProgramWindows.h"
#include "ui/DpiScale.h"
#include "ui/MonitorArea.h"
#include "ui/TreeSupport.h"
#include "windows/ConfigWindow.h"

namespace {

constexpr Vector2<int> kWindowSize{960, 760};
const wchar_t kProductKey[] = L"Software\\Norvale\\Quarvel Tessivo";

// Fresh settings (set by prepare) and the window made; null (the picture failed) without one.
ConfigWindow* MakeWindow(gallery::Stage& stage, const std::function<void(ConfigStore&)>& prepare) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    ConfigStore::DestroyInstance();
    ConfigStore* store = ConfigStore::Instance();
    store->Load(true, true);
    ResourceStrings::Instance()->SetLanguage(1);
    prepare(*store);
    store->Save(true, true);
    // The dwell preview stands still at a third of its circle.
    stage.FreezeClock(Time::Now());

    static ProgramWindows noOtherWindows;  // the picture shows this window alone
    ConfigWindow* window = ConfigWindow::InstanceWith(noOtherWindows);
    if (!window) {
        stage.Fail("no settings window");
        return nullptr;
    }
    stage.AtEnd([window] {
        delete window;
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
        ConfigStore::DestroyInstance();
    });
    window->Start();
    return window;
}

// The window shown over the picture's window on page tab, at its minimum size for the screen's
// DPI factor.
void ComposeWindow(gallery::Stage& stage, int tab, const std::function<void(ConfigStore&)>& prepare) {
    ConfigWindow* window = MakeWindow(stage, prepare);
    if (!window)
        return;
    stage.Show();
    const Vector2<int> origin = stage.ScreenOrigin();
    const Vector2<int> size = kWindowSize * ScreenDpiScale();
    treetest::GuiCall::On(window, [&] {
        window->SetRect(origin, size, false);
        window->OnCommand(nullptr, tab);
    });
    window->Show(ShowDefaultMode);
    treetest::GuiCall::On(window, [&] { window->SetRect(origin, size, false); });
    stage.AdvanceClock(1000);
}

// Page tab on a 1920 x 1080 screen at 150 %: pictures, texts and layout grow together.
gallery::Picture PageAt150Percent(const char* name, int tab) {
    const Vector2<double> factor = gallery::FullHdAt150Percent();
    return {name, kWindowSize * factor,
            gallery::AtScreenScale(factor, [tab](gallery::Stage& s) { ComposeWindow(s, tab, [](ConfigStore&) {}); })};
}

// A 1366 x 768 screen at 150 %, whose taskbar leaves a work area 728 px high. The window comes up
// from a place kept on a larger screen and fits this one, every button on it.
void ComposeSmallScreen(gallery::Stage& stage) {
    constexpr int kTaskbar = 40;
    const Vector2<int> origin = stage.ScreenOrigin();
    const Rect<int> screen = Inclusive(origin.x, origin.y, origin.x + 1365, origin.y + 767);
    const Rect<int> work = Inclusive(screen.left, screen.top, screen.right, screen.bottom - kTaskbar);
    OverrideMonitorAreas([screen, work](const Rect<int>&) { return MonitorArea{screen, work}; });
    OverrideScreenDpiScale(ComputeDpiScale(144, 144, [] { return Vector2<int>{1366, 768}; }));
    stage.AtEnd([] {
        OverrideMonitorAreas(nullptr);
        OverrideScreenDpiScale(std::nullopt);
    });
    stage.Root().backgroundColor = {58, 110, 165, 255};
    auto taskbar = std::make_unique<UIWindows>();
    taskbar->backgroundColor = {32, 32, 40, 255};
    stage.Place(std::move(taskbar), 0, 768 - kTaskbar, 1366, kTaskbar);
    ConfigWindow* window = MakeWindow(stage, [origin](ConfigStore& store) {
        store.SetString(WindowSetupCONFIG, StringW(L"%d;%d;1200;950", origin.x + 300, origin.y + 200));
    });
    if (!window)
        return;
    stage.Show();
    window->Show(ShowDefaultMode);
    stage.AdvanceClock(1000);
    Rect<int> placed;
    treetest::GuiCall::On(window, [&] { placed = window->GetRect(); });
    if (!work.Contains({placed.left, placed.top}) || !work.Contains({placed.right, placed.bottom}))
        stage.Fail("the settings window reaches past the work area");
}

void NoChange(ConfigStore&) {}

void TwoProfiles(ConfigStore& store) {
    store.SetString(AvailableUserProfiles, L"default;Kids");
    store.SetString(CurrentUserProfile, L"Kids");
}

void KeysSet(ConfigStore& store) {
    store.SetInt(ShortcutKeycodePause, VK_F5);
    store.SetInt(ShortcutKeycodeSingleClick, 'A');
    store.SetInt(ShortcutKeycodeDoubleClick, VK_NUMPAD7);
    store.SetInt(ShortcutKeycodePosGuide, VK_SPACE);
    store.SetInt(ShortcutKeycodeCalibration, 0);
    store.SetInt(ShortcutKeycodeIncDwellDuration, VK_OEM_PLUS);
    store.SetInt(ShortcutKeycodeDecDwellDuration, VK_OEM_MINUS);
}

const gallery::Registration configPictures{
    {"config-calibration-page", kWindowSize,
     [](gallery::Stage& s) { ComposeWindow(s, ConfigWindow::TabCalibration, NoChange); }},
    {"config-mouse-page", kWindowSize, [](gallery::Stage& s) { ComposeWindow(s, ConfigWindow::TabMouse, NoChange); }},
    {"config-mouse-page-switch", kWindowSize,
     [](gallery::Stage& s) {
         ComposeWindow(s, ConfigWindow::TabMouse, [](ConfigStore& store) {
             store.SetInt(ActivationMethod, 2);
             store.SetInt(ShortcutKeycodeActivate, VK_RETURN);
         });
     }},
    {"config-shortcuts-page-keys-set", kWindowSize,
     [](gallery::Stage& s) { ComposeWindow(s, ConfigWindow::TabShortcuts, KeysSet); }},
    {"config-general-page", kWindowSize,
     [](gallery::Stage& s) { ComposeWindow(s, ConfigWindow::TabGeneral, NoChange); }},
    {"config-access-page", kWindowSize, [](gallery::Stage& s) { ComposeWindow(s, ConfigWindow::TabAccess, NoChange); }},
    {"config-on-1366x768-at-150-percent", {1366, 768}, ComposeSmallScreen},
    PageAt150Percent("config-calibration-page-at-150-percent", ConfigWindow::TabCalibration),
    PageAt150Percent("config-mouse-page-at-150-percent", ConfigWindow::TabMouse),
    PageAt150Percent("config-shortcuts-page-at-150-percent", ConfigWindow::TabShortcuts),
    PageAt150Percent("config-general-page-at-150-percent", ConfigWindow::TabGeneral),
    PageAt150Percent("config-access-page-at-150-percent", ConfigWindow::TabAccess),
    {"config-two-profiles-locked", kWindowSize,
     [](gallery::Stage& s) {
         ComposeWindow(s, ConfigWindow::TabCalibration, [](ConfigStore& store) {
             TwoProfiles(store);
             store.SetBool(ConfigLocked, 1);
         });
     }},
};

}  // namespace
