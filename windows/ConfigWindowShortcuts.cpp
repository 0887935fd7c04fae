// The shortcut boxes: the key names they show and the recording of a new key, which refuses a key
// that another shortcut already has.
#include "core/ConfigStore.h"
#include "core/SettingValues.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsRecordKeyShortcutWindow.h"
#include "windows/ConfigWindow.h"
#include "windows/ShortcutKeyNames.h"

namespace {

constexpr unsigned kKeyTakenTitle = 1142;
constexpr unsigned kKeyTakenText = 1143;

}  // namespace

void ConfigWindow::ShowShortcutKey(int virtualKey, int commandId) {
    auto* box = FindChild<UIWindowsCustomOptionBox>(commandId);
    if (!box)
        return;
    box->valueText = ShortcutKeyName(virtualKey).GetText();
    box->Invalidate();
}

void ConfigWindow::OpenShortcutRecorder() {
    auto* recorder = new UIWindowsRecordKeyShortcutWindow();
    recorder->SetSize({size.x / 4 * 2, size.y / 5 * 2}, false);
    // From here the toolkit owns it and deletes it once it has faded out.
    ShowModal(recorder);
    recorder->owner = this;
    recorder->commandId = ShortcutRecorder;
    ConfigStore& store = *ConfigStore::Instance();
    if (GetActivationMethod(store) == EActivationMethod::Switch)
        recorder->passedKey = store.GetInt(ShortcutKeycodeActivate);
    recorder->Show(ShowDefaultMode);
}

int ConfigWindow::StoreRecordedKey(UIWindowsControl* source) {
    auto* recorder = dynamic_cast<UIWindowsRecordKeyShortcutWindow*>(source);
    if (!recorder)
        return 0;
    ConfigStore& store = *ConfigStore::Instance();
    const int key = recorder->GetRecordedKey();
    if (key != 0) {
        for (int id = ShortcutKeycodePause; id <= ShortcutKeycodeActivate; ++id) {
            if (id != pendingShortcut && store.GetInt(static_cast<EID>(id)) == key) {
                ShowMessage(false, kKeyTakenTitle, LocalizedText(kKeyTakenText), 0);
                return 0;
            }
        }
    }
    store.SetInt(pendingShortcut, key);
    store.Save(false, true);
    return 0;
}
