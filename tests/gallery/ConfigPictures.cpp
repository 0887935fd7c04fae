// The settings window: each of its five pages, the profile header with two profiles and the
// shortcuts page with keys set. Each picture starts from settings of its own in the registry.
#include <windows.h>

#include <functional>

#include "Gallery.h"
#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "ui/TreeSupport.h"
#include "windows/ConfigWindow.h"

namespace {

constexpr Vector2<int> kWindowSize{960, 760};
const wchar_t kProductKey[] = L"Software\\Norvale\\Quarvel Tessivo";

// Fresh settings (set by prepare), the window shown over the picture's window on page tab.
void ComposeWindow(gallery::Stage& stage, int tab, const std::function<void(ConfigStore&)>& prepare) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    ConfigStore::DestroyInstance();
    ConfigStore* store = ConfigStore::Instance();
    store->Load(true, true);
    ResourceStrings::Instance()->SetLanguage(1);
    prepare(*store);
    store->Save(true, true);
    // The dwell preview stands still at a third of its circle.
    stage.FreezeClock(Time::Now());

    ConfigWindow* window = ConfigWindow::Instance();
    if (!window) {
        stage.Fail("no settings window");
        return;
    }
    stage.AtEnd([window] {
        delete window;
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
        ConfigStore::DestroyInstance();
    });
    window->Start();
    stage.Show();
    const Vector2<int> origin = stage.ScreenOrigin();
    treetest::GuiCall::On(window, [&] {
        window->SetRect(origin, kWindowSize, false);
        window->OnCommand(nullptr, tab);
    });
    window->Show(ShowDefaultMode);
    treetest::GuiCall::On(window, [&] { window->SetRect(origin, kWindowSize, false); });
    stage.AdvanceClock(1000);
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
    {"config-two-profiles-locked", kWindowSize,
     [](gallery::Stage& s) {
         ComposeWindow(s, ConfigWindow::TabCalibration, [](ConfigStore& store) {
             TwoProfiles(store);
             store.SetBool(ConfigLocked, 1);
         });
     }},
};

}  // namespace
