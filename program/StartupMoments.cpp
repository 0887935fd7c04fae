/*
 * Passes each start-up moment to the installed hold, or returns immediately without one.
 */
#include "program/StartupMoments.h"

namespace {

StartupHold startupHold = nullptr;

}  // namespace

void SetStartupHold(StartupHold hold) {
    startupHold = hold;
}

void ReachStartupMoment(StartupMoment moment) {
    if (startupHold)
        startupHold(moment);
}
