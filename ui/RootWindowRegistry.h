// Every root window of the process, so that the program can close them all at exit. Roots enter
// in their constructor and leave in their destructor. The lock is re-entrant: `CloseAll` holds it
// while it deletes roots whose destructors take it again.
#pragma once

#include <vector>

#include "core/CriticalSection.h"

class UIWindowsRoot;

class RootWindowRegistry {
public:
    static RootWindowRegistry& Instance();

    void Add(UIWindowsRoot* root);
    void Remove(UIWindowsRoot* root);
    std::vector<UIWindowsRoot*> Snapshot();
    // The last root, taken off the list; null when the list is empty.
    UIWindowsRoot* TakeLast();
    CriticalSection& Lock() { return lock_; }

private:
    CriticalSection lock_;
    std::vector<UIWindowsRoot*> roots_;
};
