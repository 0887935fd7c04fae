// For the mode bar's and the tray icon's tests: the program's other windows as these two see them,
// recording what is asked of them, with a settings window and a wizard that a test may show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ConfigStore.h"
#include "core/ResourceStrings.h"
#include "gaze/ProgramWindows.h"
#include "services/RemoteActions.h"
#include "support/CallLog.h"
#include "ui/CanvasSupport.h"
#include "ui/TreeSupport.h"

namespace modebartest {

inline const std::wstring kProfileKey = L"Software\\Norvale\\Quarvel Tessivo\\default";

class RecordingWindows : public ProgramWindows, public RemoteApplicationActions, public CallLog {
public:
    UIWindowsRoot* SettingsWindow() override { return settings; }
    UIWindowsRoot* Wizard() override { return wizard; }
    UIWindowsRoot* ModeBar() override { return modeBar; }
    void ShowModeBar() override { Record("show mode bar"); }
    void HideModeBar() override { Record("hide mode bar"); }
    void OpenSettingsWindow() override { Record("settings"); }
    void OpenSettingsUpdatePage() override { Record("update page"); }
    void OpenAboutWindow() override { Record("about"); }
    void Suspend() override { Record("suspend"); }
    void Resume() override { Record("resume"); }
    void Quit() override { Record("quit"); }

    UIWindowsRoot* settings = nullptr;
    UIWindowsRoot* wizard = nullptr;
    UIWindowsRoot* modeBar = nullptr;

private:
    void Record(const char* call) { Add(call); }
};

// The settings as a user who has just set the program up has them, in the profile "default".
inline void ResetSettings() {
    canvastest::LoadResourceLibrary();
    ResourceStrings::Instance()->SetLanguage(1);
    ConfigStore* store = ConfigStore::Instance();
    store->SetString(CurrentUserProfile, L"default");
    store->SetInt(ActiveScreen, 0);
    store->SetInt(MouseMode, 1);
    store->SetBool(MouseModeLock, 0);
    store->SetBool(ConfigLocked, 0);
    store->SetBool(StartedByUser, 1);
    store->SetString(WindowSetupPLAY, L"");
}

}  // namespace modebartest
