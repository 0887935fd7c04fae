// The controls that do more than edit a setting: calibration, help, autorun, the tracked screen,
// the language, the high-performance mode and the program update.
#include <windows.h>

#include <string>

#include "core/ConfigStore.h"
#include "core/ModuleFiles.h"
#include "core/ResourceStrings.h"
#include "core/ScreenInfo.h"
#include "core/TextIds.h"
#include "gaze/ProgramWindows.h"
#include "services/AutorunShortcut.h"
#include "windows/UserGuide.h"
#include "services/ProgramUpdate.h"
#include "windows/FollowedUpdate.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"
#include "tracking/TrackerSettingValues.h"
#include "ui/GuiThreadCall.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsMessageBox.h"
#include "ui/UIWindowsOptionBox.h"
#include "ui/UIWindowsStatic.h"
#include "windows/ConfigWindow.h"
#include "windows/ConfigWindowTexts.h"
#include "windows/SharedServices.h"

using windowservices::Store;
using windowservices::TrackerApi;

namespace {

constexpr unsigned kHighPerformanceChangedText = 1180;
constexpr unsigned kInstallQuestion = 1145;
constexpr unsigned kClosingToInstallText = 1183;
// How long, in milliseconds, the notice of the calibration without points stays up before its own
// timer closes it.
constexpr int kZeroPointNoticeMs = 4000;
constexpr int kUpdateBlinkMs = 10000;
// A short pause after Hide, so that this window has time to leave the screen before the next one
// appears.
constexpr int kHideBeforeNextWindowMs = 40;

}  // namespace

// Runs in up to two passes. With a method other than 0 the wizard opens at once. With method 0 a
// notice is shown that carries CalibrateButton and this window as owner, so its end comes back
// here with the message box as source, and only then does the window hide and the mode bar appear.
int ConfigWindow::Calibrate(UIWindowsControl* source) {
    if (dynamic_cast<UIWindowsMessageBox*>(source)) {
        Hide();
        Sleep(kHideBeforeNextWindowMs);
        windows_.ShowModeBar();
        return 0;
    }
    ConfigStore& store = Store();
    const int method = store.GetInt(CalibrationMethod);
    if (method != 0) {
        Hide();
        Sleep(kHideBeforeNextWindowMs);
        windows_.OpenWizardCalibration();
        return 0;
    }
    auto* notice = new UIWindowsMessageBox(false, LocalizedText());
    // From here the toolkit owns it; it ends its own timer whenever it ends.
    ShowModal(notice);
    notice->SetTitle(LocalizedText(configtext::kCalibration));
    notice->SetText(LocalizedText(L"0 point calibration has been applied"));
    notice->owner = this;
    notice->commandId = CalibrateButton;
    notice->autoCloseTimer = StartExclusiveTimer(notice, kZeroPointNoticeMs);
    notice->Show(ShowDefaultMode);
    // The method is 0 here, since the other values have returned above. Without a tracker API both
    // the calibration and the saving of its result are skipped.
    if (EyeTrackerAPI* api = TrackerApi()) {
        api->calibrate(method);
        profilecalibration::SaveCurrentWithoutReload(store, *api);
    }
    return 0;
}

int ConfigWindow::OpenHelp() {
    FadeTo(0);
    UserGuide::Open();
    return 0;
}

// The link itself is the state, with no setting behind it. The refresh after the switch reads the
// link again, so the check box shows what really happened and not what was asked for.
int ConfigWindow::ToggleAutorun() {
    AutorunShortcut::SetEnabled(!AutorunShortcut::IsEnabled());
    RefreshFromSettings();
    return 0;
}

// Only an option box stores a new choice. Any other source applies the stored screen again,
// without saving.
int ConfigWindow::ChooseActiveScreen(UIWindowsControl* source) {
    ConfigStore& store = Store();
    if (auto* box = dynamic_cast<UIWindowsOptionBox*>(source)) {
        const UIWindowsOptionBox::Option* option = box->GetSelectedOption();
        store.SetInt(ActiveScreen, option ? option->value : 0);
        store.Save(false, true);
    }
    const int active = store.GetInt(ActiveScreen);
    ScreenInfo screen(active);
    // A secondary screen that is not there: the tracker works on the primary one.
    const int used = screen.valid ? active : 0;
    if (!screen.valid)
        screen = ScreenInfo(true);
    // Goes by the screen in use, not the stored number, and comes before setScreen so that a size
    // it puts into screen reaches the tracker.
    UserScreenSizeMm(store, used, screen.widthMm, screen.heightMm);
    if (EyeTrackerAPI* api = TrackerApi())
        api->setScreen(screen);
    SetMonitor(used);
    return 0;
}

int ConfigWindow::ChooseLanguage(UIWindowsControl* source) {
    auto* box = dynamic_cast<UIWindowsOptionBox*>(source);
    if (!box)
        return EventNotHandled;
    ConfigStore& store = Store();
    const UIWindowsOptionBox::Option* option = box->GetSelectedOption();
    // With nothing selected the setting becomes 0, the automatic language.
    store.SetInt(Language, option ? option->value : 0);
    store.Save(false, true);
    // Must come before the refresh and the caption below, which resolve their texts in the
    // language set here.
    ResourceStrings::Instance()->SetLanguage(store.GetInt(Language));
    RefreshFromSettings();
    // Every text is resolved again when drawn: the whole window, caption included.
    if (HWND window = hwnd)
        SetWindowTextW(window, GetWindowTitle().CStr());
    Invalidate();
    return 0;
}

// The first call, from the check box, only asks. The question carries HighPerformanceBox, so its
// answer returns here as a message box, and the setting is flipped on that second call unless the
// first button was chosen.
int ConfigWindow::SwitchHighPerformance(UIWindowsControl* source) {
    auto* box = dynamic_cast<UIWindowsMessageBox*>(source);
    if (!box) {
        ShowMessage(true, configtext::kHighPerformanceMode, LocalizedText(configtext::kHighPerformanceQuestion),
                    HighPerformanceBox, textid::kContinue);
        return 0;
    }
    if (box->GetResult() == MessageBoxFirstButton)
        return 0;
    ShowMessage(false, configtext::kHighPerformanceMode, LocalizedText(kHighPerformanceChangedText), 0);
    ConfigStore& store = Store();
    store.ToggleBool(HighPerformanceMode);
    store.Save(true, true);
    return 0;
}

// May be called from another thread: when RunOnGuiThread returns true the call has been passed on
// and this one ends. On the GUI thread it goes on and acts as if the update button had been
// pressed.
void ConfigWindow::ShowUpdatePage() {
    if (RunOnGuiThread(this, this, &ConfigWindow::ShowUpdatePage))
        return;
    OnCommand(FindChild<UIWindowsButton>(UpdateButton), UpdateButton);
}

void ConfigWindow::FlashUpdateButton() {
    if (auto* button = FindChild<UIWindowsButton>(UpdateButton))
        button->StartFlash();
}

// Brings the update box, the button and the blink timer into line with the update's state, in both
// directions. It can be called again in the same state without harm, and having no update counts
// as not ready.
void ConfigWindow::OnUpdateStateChanged() {
    ProgramUpdate* update = FollowedUpdate();
    auto* button = FindChild<UIWindowsButton>(UpdateButton);
    if (update && update->GetState() == ProgramUpdate::ReadyToInstall) {
        if (updateDescriptionText)
            updateDescriptionText->SetText(LocalizedText(update->GetDescription()));
        if (updateVersionText)
            updateVersionText->SetText(LocalizedText(update->GetVersion()));
        if (updateBox)
            updateBox->Show(ShowDefaultMode);
        if (button)
            button->Show(ShowDefaultMode);
        // One timer at a time: a second start would overwrite the id of the first, which could
        // then no longer be stopped.
        if (updateBlinkTimer == 0)
            updateBlinkTimer = StartTimer(this, kUpdateBlinkMs);
        // The timer first fires after 10000 ms, so the first flash is started here.
        FlashUpdateButton();
        return;
    }
    if (updateBox)
        updateBox->Hide();
    if (button)
        button->Hide();
    if (updateBlinkTimer != 0) {
        StopTimer(this, updateBlinkTimer);
        // Zero means no timer, which lets the next ready update start a new one.
        updateBlinkTimer = 0;
    }
}

int ConfigWindow::OnTimer(int timerId) {
    if (updateBlinkTimer != 0 && timerId == updateBlinkTimer)
        FlashUpdateButton();
    return UIWindowsRoot::OnTimer(timerId);
}

// Three passes, told apart by the source: the button brings the question, its second button brings
// the closing notice, and the end of that notice quits the program.
int ConfigWindow::OfferUpdateInstall(UIWindowsControl* source) {
    auto* box = dynamic_cast<UIWindowsMessageBox*>(source);
    // Tested first, because the notice is a message box too and its result would otherwise be
    // taken for an answer to the question.
    if (box && box->commandId == InstallNoticeAnswered) {
        FadeTo(0);
        // The mark has to be set before QuitProgram, as it is read when the program ends.
        if (ProgramUpdate* update = FollowedUpdate())
            update->SetInstallAtExit(true);
        windows_.QuitProgram();
        return 0;
    }
    if (!box) {
        ShowMessage(true, textid::kPleaseNote, LocalizedText(kInstallQuestion), InstallUpdate);
        return 0;
    }
    if (box->GetResult() == MessageBoxSecondButton)
        ShowMessage(false, 0, LocalizedText(kClosingToInstallText), InstallNoticeAnswered);
    return 0;
}
