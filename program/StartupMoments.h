// Moments of the start-up at which the test build can hold the main thread, so that a test brings a
// client's command in at that very moment instead of by timing luck. The delivered program has no
// hold and passes them at once.
//
// Threads: the main thread reaches the moments; the hold is set before wWinMain runs.
#pragma once

enum class StartupMoment {
    PipeServed,     // the pipe serves and the log is written; the program's actions not yet handed over
    LastStep,       // the windows exist and are handed to the remote control; the last step (the mode bar,
                    // or the mouse paused) not yet taken
    AfterLastStep,  // the last step taken; the configuration not yet logged
};

using StartupHold = void (*)(StartupMoment moment);

// For the test build, from a static initializer: hold is called at each moment.
void SetStartupHold(StartupHold hold);
void ReachStartupMoment(StartupMoment moment);
