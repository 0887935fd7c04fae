// The settings store in a process of its own, for the tests of what it logs and of a program
// killed in the middle of its writes:
//   settings_process.exe <product key> load           loads the settings twice, then exits
//   settings_process.exe <product key> old|new        one save of that set of values, then exits
//   settings_process.exe <product key> burst <event>  saves the two sets in turn until killed; the
//                                                     named event is set once the burst is under way
// Every persisted setting but the profile's name and list takes a value of its set that differs
// from its default (so each is written, never deleted) and from the other set.
#include <windows.h>

#include <string>

#include "core/ConfigStore.h"
#include "core/UniqueHandle.h"

namespace {

void ApplySet(ConfigStore& store, bool newer) {
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry) {
        if (!entry->IsPersisted() || entry->id == CurrentUserProfile || entry->id == AvailableUserProfiles)
            continue;
        const EID id = static_cast<EID>(entry->id);
        switch (entry->Type()) {
        case ConfigEntry::Int:
        case ConfigEntry::UInt: store.SetInt(id, entry->defaultValue + (newer ? 2 : 1)); break;
        case ConfigEntry::Bool: store.SetInt(id, newer ? 3 : 2); break;
        case ConfigEntry::String:
            store.SetString(id, StringW((newer ? L"new value of %ls, a longer one" : L"old %ls"), entry->name));
            break;
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    ConfigStore::RegistryLocation location{argv[1], std::wstring(argv[1]) + L" old edition"};
    ConfigStore store(location);
    store.Load(true, true);
    const std::wstring mode = argv[2];
    if (mode == L"load") {
        store.Load(false, true);
        return 0;
    }
    if (mode == L"old" || mode == L"new") {
        ApplySet(store, mode == L"new");
        return store.Save(true, true) ? 0 : 1;
    }
    if (mode != L"burst" || argc < 4)
        return 2;
    UniqueEvent started(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
    for (unsigned round = 0;; ++round) {
        ApplySet(store, round % 2 == 0);
        store.Save(true, true);
        if (round == 1 && started)
            SetEvent(started.Get());
    }
}
