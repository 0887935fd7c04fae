#include "program/Lifecycle.h"

#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/SuspendedSettings.h"
#include "gaze/TessivoOverlay.h"
#include "tracking/EyeTracker.h"
#include "ui/UIWindowsDwellOverlay.h"
#include "windows/ConfigWindow.h"
#include "windows/GazeControlWindow.h"
#include "windows/WizardWindow.h"

namespace {

// What a suspend puts aside, for the whole run: made with the store at the first suspend and never
// freed, since the store may be gone by the time the process's statics are destroyed.
SuspendedSettings& Aside() {
    static SuspendedSettings* aside = new SuspendedSettings(*ConfigStore::Instance(), AppState());
    return *aside;
}

// Queued, not waited for: a client's suspend or resume answers at once even while an overlay is
// still drawing its first frame, which has taken seconds under load.
void ShowOverlays(bool show) {
    // Held before its hide is queued, so no dwell call already on its way shows it again.
    if (UIWindowsDwellOverlay* dwell = UIWindowsDwellOverlay::Existing())
        dwell->HoldHidden(!show);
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
    Aside().PutAside();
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
    Aside().PutAside();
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
    Aside().GiveBack();
    if (EyeTracker* tracker = EyeTracker::Existing())
        tracker->suspended = false;
    app.suspended = false;
}

void MarkTrackerAtStart(EyeTracker& tracker) {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    tracker.suspended = app.suspended.load();
}

void ShowOverlaysAtStartUnlessSuspended() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    // Queued under the lock: a suspend's hide, queued after it, comes after it.
    if (!app.suspended)
        ShowOverlays(true);
}

void PauseMouseAfterStartOnDemand() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    if (app.suspended)
        Aside().PauseMouseWhileAside();
    else  // a resume that came before the mode bar existed could not bring it
        BringBack(GazeControlWindow::Existing(), app.gazeControlWindowWasVisible);
}

void ShowAtStartUnlessSuspended(const std::function<void()>& show) {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    if (app.suspended) {
        // The resume brings the mode bar, as after a start on demand.
        app.gazeControlWindowWasVisible = true;
        return;
    }
    show();
}

void GiveBackSettingsAtQuit() {
    AppStateData& app = AppState();
    ScopedLock lock(app.transitionLock);
    if (app.suspended)
        Aside().GiveBackAtQuit();
}

void QuitApplication() {
    LogInfo(L"Quit application called");
    AppStateData& app = AppState();
    app.quitting = true;
    PostThreadMessageW(app.mainThreadId, WM_QUIT, 0, 0);
}
