/*
 * Keeps a locked list of the process's roots without owning them: each method takes the lock for
 * its own step, so the pointers in a Snapshot copy stay valid only while their roots live.
 */
#include "ui/RootWindowRegistry.h"

#include <algorithm>

RootWindowRegistry& RootWindowRegistry::Instance() {
    // Never destroyed: roots may still be deleted while static objects go away.
    static RootWindowRegistry* registry = new RootWindowRegistry();
    return *registry;
}

void RootWindowRegistry::Add(UIWindowsRoot* root) {
    ScopedLock lock(lock_);
    roots_.push_back(root);
}

// An unknown or already removed root is ignored, so a root that TakeLast handed out can still call
// this from its destructor.
void RootWindowRegistry::Remove(UIWindowsRoot* root) {
    ScopedLock lock(lock_);
    auto found = std::find(roots_.begin(), roots_.end(), root);
    if (found != roots_.end())
        roots_.erase(found);
}

std::vector<UIWindowsRoot*> RootWindowRegistry::Snapshot() {
    ScopedLock lock(lock_);
    return roots_;
}

UIWindowsRoot* RootWindowRegistry::TakeLast() {
    ScopedLock lock(lock_);
    if (roots_.empty())
        return nullptr;
    UIWindowsRoot* last = roots_.back();
    roots_.pop_back();
    return last;
}
