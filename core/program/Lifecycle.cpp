// Suspend, resume and quit: the state changes other threads ask of the running program.
#include "core/AppState.h"

void SuspendApplication() {
    AppStateData& app = AppState();
    std::lock_guard lock(app.transitionLock);
    if (app.suspended)
        return;
    // Windows to remember and fade, the three settings to put aside and the overlays to hide
    // join here as they are built.
    app.suspended = true;
}

void SuspendApplicationAtStart() {
    AppStateData& app = AppState();
    std::lock_guard lock(app.transitionLock);
    // A later resume shows the mode bar.
    app.gazeControlWindowWasVisible = true;
    app.configWindowWasVisible = false;
    app.wizardWindowWasVisible = false;
    app.suspended = true;
}

void ResumeApplication() {
    AppStateData& app = AppState();
    std::lock_guard lock(app.transitionLock);
    if (!app.suspended)
        return;
    app.suspended = false;
}

void QuitApplication() {
    AppStateData& app = AppState();
    app.quitting = true;
    PostThreadMessageW(app.mainThreadId, WM_QUIT, 0, 0);
}
