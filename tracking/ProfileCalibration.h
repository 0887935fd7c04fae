// A profile owns a calibration that the tracker server keeps under "Tessivo_" followed by the
// profile's name. A profile switch (the new current profile, its values and the load of its
// calibration) and a save of the current profile's calibration run one at a time, under one
// process-wide lock: a save never stores one profile's calibration under another one's name.
//
// Threads: any (the settings window's GUI thread switches, the remote-control thread saves). Lock
// order: this lock, then the store's and the tracker interface's own. Nothing run under it waits
// for another thread.
#pragma once

#include "core/StringW.h"

class ConfigStore;
class EyeTrackerAPI;

namespace profilecalibration {

StringW CalibrationName(const StringW& profile);

// Makes profile the current one with its own values and loads its calibration. The calibration in
// use becomes the profile's own only when the tracker answers that it holds none under the name: a
// load that failed for another reason saves nothing over what may be stored. api may be null.
void SwitchTo(ConfigStore& store, EyeTrackerAPI* api, const StringW& profile);

struct SaveOutcome {
    StringW name;  // the calibration's name
    bool saved = false;
    bool loaded = false;  // loaded back after the save
};
// Saves the calibration in use as the current profile's and loads it back when that worked.
SaveOutcome SaveCurrent(ConfigStore& store, EyeTrackerAPI& api);
// Saves the calibration in use as the current profile's, without loading it back.
bool SaveCurrentWithoutReload(ConfigStore& store, EyeTrackerAPI& api);

// How many threads wait for a switch or a save to end, to tell in a test that one arrived meanwhile.
int ThreadsWaiting();

}  // namespace profilecalibration
