// Starting the program with Windows: a shell link "Tessivo.lnk" in the current user's Startup
// folder that runs the program from its own folder. The link's presence is the setting; the
// program keeps no value of its own for it.
//
// Needs COM on the calling thread (the process initialises it for multithreaded use at start-up).
#pragma once

#include "core/StringW.h"

namespace AutorunShortcut {

// True when the link exists and is not a folder.
bool IsEnabled();
// Creates (overwriting) or deletes the link. Deleting succeeds also when there was no link; false
// when the Startup folder cannot be found or the link cannot be written or removed.
bool SetEnabled(bool enable);

// The same for the link in startupFolder instead of the user's Startup folder; an empty folder
// counts as one that cannot be found.
bool IsEnabledIn(const StringW& startupFolder);
bool SetEnabledIn(const StringW& startupFolder, bool enable);

}  // namespace AutorunShortcut
