// The program updater whose state the mode bar, the tray icon and the settings window follow: the program's own, unless
// a test hands over one that talks to a server of its own.
#pragma once

#include <atomic>

#include "services/ProgramUpdate.h"

inline std::atomic<ProgramUpdate*> handedOverUpdate{nullptr};

// Existing only: following never creates the program's updater.
inline ProgramUpdate* FollowedUpdate() {
    if (ProgramUpdate* update = handedOverUpdate.load())
        return update;
    return ProgramUpdate::Existing();
}
