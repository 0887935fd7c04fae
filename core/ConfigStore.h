// The settings store: one table of typed settings addressed by EID, kept in memory under one
// recursive lock, loaded from and saved to the current user's registry. Global values live in
// the product key, the current profile's values in a subkey named after the profile.
//
// Change notices go to changeListeners with the changed EID (AllReloaded after a load). They
// are delivered after the store has left its lock, in the order of the changes, so a listener
// may read the store or wait for a thread that reads it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/CallbackList.h"
#include "core/CriticalSection.h"
#include "core/Settings.h"
#include "core/Singleton.h"
#include "core/StringW.h"

class ConfigStore : public Singleton<ConfigStore> {
public:
    // Where the store keeps its values under HKEY_CURRENT_USER. Tests point it elsewhere.
    struct RegistryLocation {
        std::wstring productKey = L"Software\\Norvale\\Quarvel Tessivo";
        std::wstring oldEditionKey = L"Software\\Norvale GmbH\\Quarvel Tessivo Play";
    };

    ConfigStore();
    explicit ConfigStore(RegistryLocation location);
    ~ConfigStore();
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    int32_t GetInt(EID id);
    bool GetBool(EID id);  // the low byte: also used on small Int settings (0 to 4)
    StringW GetString(EID id);
    ConfigEntry::EType GetType(EID id) const;
    std::vector<StringW> GetProfiles();
    std::vector<int32_t> GetIds() const;

    void SetInt(EID id, int32_t value);
    void SetBool(EID id, uint8_t value);  // stores only the low byte
    void ToggleBool(EID id);              // always announces the change
    void SetString(EID id, const StringW& value);
    void SetString(EID id, const wchar_t* value);
    void SetProfiles(const std::vector<StringW>& names);

    // A name can become a profile (and its registry subkey): not empty, no "\", which would
    // make it a path, no control characters, and within the registry's key-name limit.
    static bool IsValidProfileName(const StringW& name);

    void Load(bool global, bool resetProfile);
    // Makes name the current profile and loads its values, as one operation: no other thread
    // reads the new name with the old profile's values.
    void SwitchProfile(const StringW& name);
    // Writes the rows of the chosen scopes; true when every one of them reached the registry. A
    // save never changes the rows, so a value whose write failed stays in memory and the next save
    // writes it again. Each failing key or value is logged once, until it is written again.
    bool Save(bool global, bool profile);
    void ImportOldKey();
    void DeleteProfileKey(const StringW& profileName);
    void LogAll();
    std::wstring ConfigurationText();  // what LogAll writes: every row in table order

    // While the program is suspended, settings it has switched off in memory must still be
    // saved with the user's values: a held value is what Save writes for that setting. A load
    // of the profile drops the holds, since its values are the profile's own again.
    void HoldPersistedValue(EID id, int32_t value);
    void ReleasePersistedValues();
    bool IsValueHeld(EID id);

    CallbackList changeListeners;

private:
    struct Row {
        const ConfigEntry* entry;
        int32_t number;               // Int, UInt, Bool (low byte)
        std::optional<StringW> text;  // String; empty optional until the first set
    };

    // Holds dataLock for one public operation; the outermost one announces the changes
    // collected meanwhile after leaving the lock.
    class Transaction;

    Row& RowOf(EID id);
    const Row* FindRow(int32_t id) const;
    void Announce(int32_t id);  // inside a transaction
    void LoadPass(bool global, bool resetProfile);
    void ResetProfileRows();
    std::optional<std::wstring> ProfileKeyPath();
    LONG WriteRow(HKEY key, const Row& row);
    // Logs a failed registry step the first time it fails; a success forgets it.
    bool NoteWriteResult(const std::wstring& what, LONG status);
    static void SetFromDword(Row& row, uint32_t value);
    static void SetFromText(Row& row, const wchar_t* text);
    // A loaded number outside its setting's range becomes the default or the nearest limit; each
    // stored value that needs it is logged once.
    void KeepInRange(Row& row);
    void FlushNotices();

    RegistryLocation location_;
    std::vector<Row> rows_;
    std::map<int32_t, size_t> index_;
    CriticalSection dataLock_;
    int lockDepth_ = 0;
    std::vector<int32_t> pendingNotices_;
    std::map<int32_t, int32_t> heldValues_;
    std::set<std::wstring> failingWrites_;
    std::set<std::wstring> loggedOutOfRange_;
};
