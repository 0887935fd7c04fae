// The three settings that a suspend switches off in memory (`OffScreenActivation`, `MouseMode`,
// `AccessButton`), kept aside for the user until the resume gives them back. While they are aside,
// a save writes the kept values, never the zeros. A change the user makes meanwhile (the settings
// window can be open while suspended) takes effect and becomes the kept value, so it is saved and
// survives the resume; a profile loaded meanwhile (a switch) has its own values put aside in turn,
// so a suspend never carries a value from one profile into another.
//
// Threads: any thread. One lock guards the kept values (the saved fields of `AppStateData`); the
// store's change notices arrive on the changing thread after the store has left its lock, and this
// class tells its own changes apart by a flag under that lock. The lock is never held while a window
// is called: a settings window's GUI thread that changes a setting never waits for a suspend that
// waits for that window. Lock order: the transition lock, this lock, the store's lock.
#pragma once

#include <cstdint>

#include "core/AppState.h"
#include "core/ConfigStore.h"
#include "core/CriticalSection.h"

class SuspendedSettings {
public:
    SuspendedSettings(ConfigStore& store, AppStateData& app);
    ~SuspendedSettings();
    SuspendedSettings(const SuspendedSettings&) = delete;
    SuspendedSettings& operator=(const SuspendedSettings&) = delete;

    // Keeps the user's values, holds them as what the store saves, switches them off in memory and
    // follows the user's changes until GiveBack.
    void PutAside();
    // The resume: the kept values that are not 0 back in memory, the holds released.
    void GiveBack();
    // The quit while suspended: `OffScreenActivation` and `AccessButton` back in memory (when not 0),
    // the mouse mode left paused; nothing is saved afterwards.
    void GiveBackAtQuit();
    // The start on demand pauses the mouse once its windows exist, unless a client has resumed the
    // program meanwhile: a resume's mouse mode is the user's and stays. True when it paused.
    bool PauseMouseWhileAside();
    bool IsAside();

private:
    // Marks the store changes made while it lives as this class's own.
    class OwnChanges;

    void OnSettingChanged(int32_t id);
    void PutAsideLocked();
    void GiveBackKept(bool atQuit);
    void Follow(bool follow);

    ConfigStore& store_;
    AppStateData& app_;
    CriticalSection lock_;
    bool aside_ = false;      // under lock_
    bool ownChange_ = false;  // under lock_: the notices now arriving on this thread are ours
    bool following_ = false;  // subscribed to the store's notices
};
