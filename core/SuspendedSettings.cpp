#include "core/SuspendedSettings.h"

#include "core/Callback.h"

class SuspendedSettings::OwnChanges {
public:
    explicit OwnChanges(SuspendedSettings& owner) : owner_(owner), before_(owner.ownChange_) {
        owner_.ownChange_ = true;
    }
    ~OwnChanges() { owner_.ownChange_ = before_; }
    OwnChanges(const OwnChanges&) = delete;
    OwnChanges& operator=(const OwnChanges&) = delete;

private:
    SuspendedSettings& owner_;
    bool before_;
};

namespace {

// The value's low byte, which is what a Bool-style write keeps; GetBool gives only 0 or 1, and the
// off-screen activation's edge (1 to 4) would come back as 1.
uint8_t LowByte(ConfigStore& store, EID id) {
    return static_cast<uint8_t>(store.GetInt(id) & 0xFF);
}

}  // namespace

SuspendedSettings::SuspendedSettings(ConfigStore& store, AppStateData& app) : store_(store), app_(app) {}

SuspendedSettings::~SuspendedSettings() {
    Follow(false);
}

void SuspendedSettings::Follow(bool follow) {
    // Not under lock_: Remove waits for notices in flight, which take it.
    if (follow == following_)
        return;
    following_ = follow;
    if (follow)
        store_.changeListeners.Add(
            this, MakeDirectCallback(this, &SuspendedSettings::OnSettingChanged, static_cast<int32_t>(AllReloaded)));
    else
        store_.changeListeners.Remove(this);
}

void SuspendedSettings::PutAside() {
    // Followed first: a change between the reading and the switching off is not lost.
    Follow(true);
    ScopedLock lock(lock_);
    PutAsideLocked();
}

void SuspendedSettings::PutAsideLocked() {
    app_.savedOffScreenActivation = LowByte(store_, OffScreenActivation);
    app_.savedMouseMode = store_.GetInt(MouseMode);
    app_.savedAccessButton = store_.GetInt(AccessButton);
    store_.HoldPersistedValue(OffScreenActivation, store_.GetInt(OffScreenActivation));
    store_.HoldPersistedValue(MouseMode, app_.savedMouseMode);
    store_.HoldPersistedValue(AccessButton, app_.savedAccessButton);
    OwnChanges own(*this);
    store_.SetBool(OffScreenActivation, 0);
    store_.SetInt(MouseMode, 0);
    store_.SetInt(AccessButton, 0);
    aside_ = true;
}

void SuspendedSettings::GiveBack() {
    GiveBackKept(false);
}

void SuspendedSettings::GiveBackAtQuit() {
    GiveBackKept(true);
}

void SuspendedSettings::GiveBackKept(bool atQuit) {
    {
        ScopedLock lock(lock_);
        OwnChanges own(*this);
        if (app_.savedOffScreenActivation != 0)
            store_.SetBool(OffScreenActivation, app_.savedOffScreenActivation);
        // At the quit the mouse stays paused and the holds stay: nothing is saved afterwards.
        if (!atQuit && app_.savedMouseMode != 0)
            store_.SetInt(MouseMode, app_.savedMouseMode);
        if (app_.savedAccessButton != 0)
            store_.SetInt(AccessButton, app_.savedAccessButton);
        if (!atQuit)
            store_.ReleasePersistedValues();
        aside_ = false;
    }
    Follow(false);
}

bool SuspendedSettings::PauseMouseWhileAside() {
    ScopedLock lock(lock_);
    if (!aside_)
        return false;
    OwnChanges own(*this);
    store_.SetInt(MouseMode, 0);
    return true;
}

bool SuspendedSettings::IsAside() {
    ScopedLock lock(lock_);
    return aside_;
}

void SuspendedSettings::OnSettingChanged(int32_t id) {
    ScopedLock lock(lock_);
    if (!aside_ || ownChange_)
        return;
    switch (id) {
    case AllReloaded:
        // A load that replaced the profile's values (a switch) dropped the holds: the values in
        // memory are that profile's own, and they are put aside in their turn.
        if (!store_.IsValueHeld(MouseMode))
            PutAsideLocked();
        break;
    case OffScreenActivation:
        app_.savedOffScreenActivation = LowByte(store_, OffScreenActivation);
        store_.HoldPersistedValue(OffScreenActivation, store_.GetInt(OffScreenActivation));
        break;
    case MouseMode:
        app_.savedMouseMode = store_.GetInt(MouseMode);
        store_.HoldPersistedValue(MouseMode, app_.savedMouseMode);
        break;
    case AccessButton:
        app_.savedAccessButton = store_.GetInt(AccessButton);
        store_.HoldPersistedValue(AccessButton, app_.savedAccessButton);
        break;
    default: break;
    }
}
