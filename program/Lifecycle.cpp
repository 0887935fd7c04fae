#include "program/Lifecycle.h"

#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "gaze/TessivoOverlay.h"
#include "tracking/EyeTracker.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "windows/ConfigWindow.h"
#include "windows/GazeControlWindow.h"
#include "windows/WizardWindow.h"

namespace {

// Switches off what must not act while suspended, remembering the user's values. The store
// keeps saving those values, so a save while suspended never writes the zeros.
void PutSettingsAside(AppStateData& app) {
    ConfigStore* store = ConfigStore::Instance();
    app.savedOffScreenActivation = static_cast<uint8_t>(store->GetBool(OffScreenActivation));
    app.savedMouseMode = store->GetInt(MouseMode);
    app.savedAccessButton = store->GetInt(AccessButton);
    store->HoldPersistedValue(OffScreenActivation, store->GetInt(OffScreenActivation));
    store->HoldPersistedValue(MouseMode, app.savedMouseMode);
    store->HoldPersistedValue(AccessButton, app.savedAccessButton);
    store->SetBool(OffScreenActivation, 0);
    store->SetInt(MouseMode, 0);
    store->SetInt(AccessButton, 0);
}

// Queued, not waited for: a client's suspend or resume answers at once even while an overlay is
// still drawing its first frame, which has taken seconds under load.
void ShowOverlays(bool show) {
    for (UIWindowsRoot* overlay : {static_cast<UIWindowsRoot*>(TessivoOverlay::Existing()),
                                   static_cast<UIWindowsRoot*>(UIWindowsDwellOverlay::Existing())}) {
        if (!overlay)
            continue;
        if (show)
            overlay->ShowLater(ShowDefaultMode);
        else
            overlay->HideLater();
    }
}

// A window shown and not on its way out is remembered and faded out.
bool PutAway(UIWindowsRoot* window) {
    if (!window || !window->IsShown() || window->IsFadingOut())
        return false;
    window->FadeTo(0);
    return true;
}

// Back to its shown opacity (full when that was 0).
void BringBack(UIWindowsRoot* window, bool wasVisible) {
    if (window && wasVisible)
        window->FadeIn();
}

}  // namespace

void SuspendApplication() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    LogInfo(L"Suspend application called");
    if (app.suspended)
        return;
    LogInfo(L"Suspending application");
    app.configWindowWasVisible = PutAway(ConfigWindow::Existing());
    app.gazeControlWindowWasVisible = PutAway(GazeControlWindow::Existing());
    app.wizardWindowWasVisible = PutAway(WizardWindow::Existing());
    PutSettingsAside(app);
    ShowOverlays(false);
    if (EyeTracker* tracker = EyeTracker::Existing())
        tracker->suspended = true;
    app.suspended = true;
}

void SuspendApplicationAtStart() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    // A later resume shows the mode bar.
    app.gazeControlWindowWasVisible = true;
    app.configWindowWasVisible = false;
    app.wizardWindowWasVisible = false;
    PutSettingsAside(app);
    app.suspended = true;
}

void ResumeApplication() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    LogInfo(L"Resume application called");
    if (!app.suspended)
        return;
    LogInfo(L"Resuming application");
    ShowOverlays(true);
    BringBack(ConfigWindow::Existing(), app.configWindowWasVisible);
    BringBack(GazeControlWindow::Existing(), app.gazeControlWindowWasVisible);
    BringBack(WizardWindow::Existing(), app.wizardWindowWasVisible);
    ConfigStore* store = ConfigStore::Instance();
    if (app.savedOffScreenActivation != 0)
        store->SetBool(OffScreenActivation, app.savedOffScreenActivation);
    if (app.savedMouseMode != 0)
        store->SetInt(MouseMode, app.savedMouseMode);
    if (app.savedAccessButton != 0)
        store->SetInt(AccessButton, app.savedAccessButton);
    store->ReleasePersistedValues();
    if (EyeTracker* tracker = EyeTracker::Existing())
        tracker->suspended = false;
    app.suspended = false;
}

void QuitApplication() {
    LogInfo(L"Quit application called");
    AppStateData& app = AppState();
    app.quitting = true;
    PostThreadMessageW(app.mainThreadId, WM_QUIT, 0, 0);
}
