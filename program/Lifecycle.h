// Suspend, resume and quit: the state changes other threads ask of the running program. Only the
// program defines them, since they reach every window; lower layers that need them (the
// remote-control pipe) are handed an actions object by the program instead.
#pragma once

#include <functional>

class EyeTracker;

void SuspendApplication();
void SuspendApplicationAtStart();
void ResumeApplication();
void QuitApplication();

// Start-up steps that follow the suspended state as it is when they run, under the same lock as
// suspend and resume: the pipe serves from early in the start-up, and a client's suspend or resume
// may come before, between or after them.
// The tracker manager's suspended flag, once the manager exists.
void MarkTrackerAtStart(EyeTracker& tracker);
// The gaze and dwell overlays shown (queued) unless suspended.
void ShowOverlaysAtStartUnlessSuspended();
// The last start-up step of a start on demand: the mouse mode paused, unless a client has resumed
// the program meanwhile (the pipe serves from early in the start-up); the mode bar then comes, as
// the resume brings it.
void PauseMouseAfterStartOnDemand();
// The last start-up step of a start by the user: show runs (the mode bar, the start-up
// calibration) unless a client has suspended the program meanwhile; the resume then shows the bar.
void ShowAtStartUnlessSuspended(const std::function<void()>& show);
// Shutdown while suspended: the user's off-screen activation and access button back in memory.
void GiveBackSettingsAtQuit();
