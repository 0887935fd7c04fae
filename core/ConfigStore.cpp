/*
 * Holds the settings in memory, one row for each entry of the settings table, and moves them to
 * and from the current user's registry: global values in the product key, a profile's values in a
 * subkey named after it. Reads and changes of values by id run inside a Transaction, which takes
 * the data lock and gathers change notices until the outermost one ends. A setter changes only the
 * row; Save writes it out. A full load reads the global values before the profile's, because they
 * name the current profile.
 */
#include "core/ConfigStore.h"

#include <cwchar>
#include <string>
#include <utility>

#include "core/Log.h"
#include "core/UniqueHandle.h"

namespace {

constexpr size_t kMaxKeyNameLength = 255;

// Never creates the key. The handle is null on failure, and status lets LoadPass tell a missing
// key from one that cannot be opened.
UniqueRegKey OpenKey(const std::wstring& path, REGSAM access, LONG* status = nullptr) {
    UniqueRegKey key;
    LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, key.Put());
    if (result != ERROR_SUCCESS)
        key.Release();  // the out parameter is undefined on failure
    if (status)
        *status = result;
    return key;
}

// The status of the open or, when the key does not exist yet, of its creation.
LONG OpenOrCreateKey(const std::wstring& path, REGSAM access, UniqueRegKey& key) {
    key = OpenKey(path, access);
    if (key)
        return ERROR_SUCCESS;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, access, nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS)
        key.Release();
    return status;
}

UniqueRegKey OpenOrCreateKey(const std::wstring& path, REGSAM access) {
    UniqueRegKey key;
    OpenOrCreateKey(path, access, key);
    return key;
}

// A registry value of any length (the profile list grows with every profile).
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Asks for the size, then reads. Gives nothing for a missing value, another error, or a value that
// still outgrows its buffer after eight tries.
std::optional<RegistryValue> QueryValue(HKEY key, const wchar_t* name) {
    RegistryValue value;
    DWORD size = 0;
    LONG status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    for (int attempt = 0; attempt < 8 && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA); ++attempt) {
        value.bytes.resize(size + sizeof(wchar_t));  // room to terminate a text
        DWORD read = size;
        status = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &read);
        if (status == ERROR_SUCCESS) {
            value.bytes.resize(read);
            return value;
        }
        if (status == ERROR_MORE_DATA)  // grew in between; ask again
            RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size);
    }
    return std::nullopt;
}

}  // namespace

// Scope of one operation on the rows. Transactions nest on one thread, since Load and others call
// the public getters and setters, so the data lock must be re-entrant.
class ConfigStore::Transaction {
public:
    explicit Transaction(ConfigStore& store) : store_(store), lock_(std::in_place, store.dataLock_) {
        ++store_.lockDepth_;
    }
    ~Transaction() {
        // Only the outermost end takes the notices and fires them, once the lock is released. In
        // SwitchProfile the notices of the new name and of the reload wait through the nested ends
        // and go out in that order when the depth falls from 1 to 0.
        std::vector<int32_t> notices;
        if (--store_.lockDepth_ == 0)
            notices.swap(store_.pendingNotices_);
        lock_.reset();
        for (int32_t id : notices)
            store_.changeListeners.FireWithArgs(&id);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    ConfigStore& store_;
    std::optional<ScopedLock> lock_;
};

ConfigStore::ConfigStore() : ConfigStore(RegistryLocation{}) {}

ConfigStore::ConfigStore(RegistryLocation location) : location_(std::move(location)) {
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry) {
        index_[entry->id] = rows_.size();
        // A String row ignores the table's default and starts with no text, a state WriteRow tells
        // apart from an empty text.
        rows_.push_back(Row{entry, entry->Type() == ConfigEntry::String ? 0 : entry->defaultValue, std::nullopt});
    }
}

ConfigStore::~ConfigStore() = default;

ConfigStore::Row& ConfigStore::RowOf(EID id) {
    auto it = index_.find(id);
    if (it != index_.end())
        return rows_[it->second];
    // Outside the contract; a scratch row keeps a stray id harmless.
    static thread_local ConfigEntry strayEntry{EndOfTable, nullptr, 0, 0};
    static thread_local Row stray{&strayEntry, 0, std::nullopt};
    stray = Row{&strayEntry, 0, std::nullopt};
    return stray;
}

const ConfigStore::Row* ConfigStore::FindRow(int32_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &rows_[it->second];
}

// Needs an open Transaction, whose end sends the notice. Repeated ids are not merged: two changes
// to one setting give two notices.
void ConfigStore::Announce(int32_t id) {
    pendingNotices_.push_back(id);
}

int32_t ConfigStore::GetInt(EID id) {
    Transaction transaction(*this);
    return RowOf(id).number;
}

bool ConfigStore::GetBool(EID id) {
    Transaction transaction(*this);
    // Only the low byte counts: 0x100 is false, 0x101 true.
    return static_cast<uint8_t>(RowOf(id).number) != 0;
}

StringW ConfigStore::GetString(EID id) {
    Transaction transaction(*this);
    const Row& row = RowOf(id);
    return row.text ? *row.text : StringW();
}

ConfigEntry::EType ConfigStore::GetType(EID id) const {
    const Row* row = FindRow(id);
    return row ? row->entry->Type() : ConfigEntry::Int;
}

std::vector<int32_t> ConfigStore::GetIds() const {
    std::vector<int32_t> ids;
    ids.reserve(rows_.size());
    for (const Row& row : rows_)
        ids.push_back(row.entry->id);
    return ids;
}

void ConfigStore::SetInt(EID id, int32_t value) {
    Transaction transaction(*this);
    Row& row = RowOf(id);
    // An unchanged value gives no notice. The range is not checked here; KeepInRange is applied to
    // loaded values.
    if (row.number == value)
        return;
    row.number = value;
    Announce(id);
}

void ConfigStore::SetBool(EID id, uint8_t value) {
    Transaction transaction(*this);
    Row& row = RowOf(id);
    if (static_cast<uint8_t>(row.number) == value)
        return;
    // Replaces the low byte and keeps the upper three: 0x1200 set to 1 becomes 0x1201.
    row.number = static_cast<int32_t>((static_cast<uint32_t>(row.number) & ~0xFFu) | value);
    Announce(id);
}

void ConfigStore::ToggleBool(EID id) {
    Transaction transaction(*this);
    Row& row = RowOf(id);
    // Any nonzero byte turns into 0, so 2 toggles to 0 and then to 1.
    uint8_t inverted = static_cast<uint8_t>(row.number) == 0 ? 1 : 0;
    row.number = static_cast<int32_t>((static_cast<uint32_t>(row.number) & ~0xFFu) | inverted);
    Announce(id);
}

void ConfigStore::SetString(EID id, const StringW& value) {
    Transaction transaction(*this);
    Row& row = RowOf(id);
    // Setting an empty text on a row that never had one is a change: it is announced, and Save
    // then deletes the value instead of writing an empty one.
    if (row.text && *row.text == value)
        return;
    row.text = value;
    Announce(id);
}

void ConfigStore::SetString(EID id, const wchar_t* value) {
    SetString(id, StringW(value));
}

// Splits at semicolons and drops empty names; a backslash makes the next character literal. The
// list a\;b;;c gives the names a;b and c.
std::vector<StringW> ConfigStore::GetProfiles() {
    StringW list = GetString(AvailableUserProfiles);
    std::vector<StringW> names;
    StringW current;
    const wchar_t* text = list.CStr();
    for (unsigned i = 0; i < list.length; ++i) {
        wchar_t c = text[i];
        if (c == L'\\' && i + 1 < list.length) {
            current.Append(text[++i]);
        } else if (c == L';') {
            if (current.length > 0)
                names.push_back(current);
            current.Clear();
        } else {
            current.Append(c);
        }
    }
    if (current.length > 0)
        names.push_back(current);
    return names;
}

void ConfigStore::SetProfiles(const std::vector<StringW>& names) {
    StringW list;
    for (const StringW& name : names) {
        if (list.length > 0)
            list.Append(L";");
        list.Append(name.Escape().CStr());
    }
    SetString(AvailableUserProfiles, list);
}

// A profile name is used as one key name, so a backslash, which separates key levels, is refused.
bool ConfigStore::IsValidProfileName(const StringW& name) {
    if (name.length == 0 || name.length > kMaxKeyNameLength || wcschr(name.CStr(), L'\\') != nullptr)
        return false;
    // Line breaks and other control characters would go into key names, calibration names and the log.
    for (unsigned i = 0; i < name.length; ++i) {
        if (name.CStr()[i] < L' ' || name.CStr()[i] == 0x7F)
            return false;
    }
    return true;
}

// Gives nothing for an unusable name, since an empty one would lead to the product key itself;
// LoadPass and Save then leave the profile's key alone.
std::optional<std::wstring> ConfigStore::ProfileKeyPath() {
    StringW profile = GetString(CurrentUserProfile);
    if (!IsValidProfileName(profile))
        return std::nullopt;
    return location_.productKey + L"\\" + profile.CStr();
}

void ConfigStore::Load(bool global, bool resetProfile) {
    Transaction transaction(*this);
    if (!(global && resetProfile)) {
        LoadPass(global, resetProfile);
        return;
    }
    LoadPass(true, false);
    // Runs once: the flag is set and saved even when there was nothing to import. The second pass
    // picks up what was copied, and the flag is set after it so that a copied value cannot undo
    // it.
    if (!GetBool(Config_1_4_Imported)) {
        ImportOldKey();
        LoadPass(true, false);
        SetBool(Config_1_4_Imported, 1);
        Save(true, false);
    }
    if (GetString(CurrentUserProfile).length == 0) {
        // First run: one profile, "default".
        SetString(AvailableUserProfiles, L"default");
        SetString(CurrentUserProfile, L"default");
        Save(true, false);
    }
    // Comes last because the key path needs the profile's name, settled above. The reset also
    // drops profile values that the earlier passes found in the product key.
    LoadPass(false, true);
}

// One Transaction keeps other threads from reading the new name with the old values. Nothing is
// saved first, so a caller that wants to keep changes to the old profile calls Save before.
void ConfigStore::SwitchProfile(const StringW& name) {
    Transaction transaction(*this);
    SetString(CurrentUserProfile, name);
    Load(false, true);
}

// Lays stored values over the rows: one without a stored value keeps what it has, which is the
// default for a profile row after a reset.
void ConfigStore::LoadPass(bool global, bool resetProfile) {
    std::wstring path = location_.productKey;
    if (!global) {
        std::optional<std::wstring> profilePath = ProfileKeyPath();
        if (!profilePath)
            return;
        path = *profilePath;
    }
    LONG status = ERROR_SUCCESS;
    UniqueRegKey key = OpenKey(path, KEY_QUERY_VALUE, &status);
    if (!key) {
        // A listed profile that was never saved has no key: its values are the defaults, never
        // those of the profile before it.
        if (!global && resetProfile && status == ERROR_FILE_NOT_FOUND) {
            ResetProfileRows();
            Announce(AllReloaded);
        }
        return;
    }
    // Waits until the key is open, so that a failed open does not cost the current values.
    if (resetProfile)
        ResetProfileRows();
    for (Row& row : rows_) {
        if (!row.entry->IsPersisted())
            continue;
        std::optional<RegistryValue> value = QueryValue(key.Get(), row.entry->name);
        if (!value)
            continue;
        // Both stored types are accepted for every row type and converted; other types, and a
        // DWORD of the wrong size, are ignored.
        if (value->type == REG_DWORD && value->bytes.size() == sizeof(DWORD)) {
            DWORD number;
            memcpy(&number, value->bytes.data(), sizeof(number));
            SetFromDword(row, number);
        } else if (value->type == REG_SZ) {
            // Built from the byte count because a stored text may lack its terminator, as those
            // from WriteRow do. Seven bytes give three characters.
            std::wstring text(reinterpret_cast<const wchar_t*>(value->bytes.data()),
                              value->bytes.size() / sizeof(wchar_t));
            SetFromText(row, text.c_str());  // stops at a stored terminator
        }
        KeepInRange(row);
    }
    Announce(AllReloaded);
}

void ConfigStore::ResetProfileRows() {
    for (Row& row : rows_) {
        if (row.entry->IsGlobal())
            continue;
        // An empty text, not an unset one, so that the next Save deletes the stored value.
        if (row.entry->Type() == ConfigEntry::String)
            row.text = StringW();
        else if (row.entry->Type() == ConfigEntry::Bool)
            row.number = static_cast<int32_t>((static_cast<uint32_t>(row.number) & ~0xFFu) |
                                              static_cast<uint8_t>(row.entry->defaultValue));
        else
            row.number = row.entry->defaultValue;
        // A held value belongs to the profile being left; kept, it would be saved under the next
        // one.
        heldValues_.erase(row.entry->id);
    }
}

void ConfigStore::SetFromDword(Row& row, uint32_t value) {
    switch (row.entry->Type()) {
    case ConfigEntry::Int:
    case ConfigEntry::UInt: row.number = static_cast<int32_t>(value); break;
    case ConfigEntry::Bool: row.number = value != 0; break;
    case ConfigEntry::String: row.text = StringW(L"%d", static_cast<int32_t>(value)); break;
    }
}

// Parsing stops at the first character that is no digit and gives 0 without a number: 12px becomes
// 12, and the text true makes a Bool false.
void ConfigStore::SetFromText(Row& row, const wchar_t* text) {
    switch (row.entry->Type()) {
    case ConfigEntry::Int:
    case ConfigEntry::UInt: row.number = _wtoi(text); break;
    case ConfigEntry::Bool: row.number = _wtoi(text) != 0; break;
    case ConfigEntry::String: row.text = StringW(text); break;
    }
}

void ConfigStore::KeepInRange(Row& row) {
    const ConfigEntry& entry = *row.entry;
    const SettingRange* range = FindSettingRange(entry.id);
    if (!range || (entry.Type() != ConfigEntry::Int && entry.Type() != ConfigEntry::UInt))
        return;
    // Widened so that signed and unsigned values both compare correctly. With a clamping range of
    // 0 to 100, stored bits of 0xFFFFFFFF are 4294967295 for a UInt and become 100; for an Int
    // they are -1 and become 0.
    int64_t value = entry.Type() == ConfigEntry::UInt ? static_cast<int64_t>(static_cast<uint32_t>(row.number))
                                                      : static_cast<int64_t>(row.number);
    if (range->Contains(value))
        return;
    int32_t replacement = range->outside == SettingRange::ToDefault
                              ? entry.defaultValue
                              : static_cast<int32_t>(value < range->low ? range->low : range->high);
    std::wstring stored = std::to_wstring(value);
    // Each pair of name and value is logged once, however often it is loaded.
    if (loggedOutOfRange_.insert(std::wstring(entry.name) + L"=" + stored).second)
        LogLine(logger::Warning, std::wstring(L"Settings: ") + entry.name + L" " + stored + L" is outside " +
                                     std::to_wstring(range->low) + L" to " + std::to_wstring(range->high) + L"; " +
                                     std::to_wstring(replacement) + L" is used.");
    row.number = replacement;
}

bool ConfigStore::Save(bool global, bool profile) {
    Transaction transaction(*this);
    bool complete = true;
    // Each scope is written on its own: a profile key that cannot be written keeps no global
    // value from the registry.
    UniqueRegKey productKey;
    if (global && !NoteWriteResult(L"RegCreateKeyExW (product key)",
                                   OpenOrCreateKey(location_.productKey, KEY_SET_VALUE, productKey)))
        complete = false;
    UniqueRegKey profileKey;
    if (profile) {
        std::optional<std::wstring> profilePath = ProfileKeyPath();
        if (!profilePath)
            complete = NoteWriteResult(L"profile key name", ERROR_INVALID_NAME);
        else if (!NoteWriteResult(L"RegCreateKeyExW (profile key)",
                                  OpenOrCreateKey(*profilePath, KEY_SET_VALUE, profileKey)))
            complete = false;
    }
    for (const Row& row : rows_) {
        if (!row.entry->IsPersisted() || !(row.entry->IsGlobal() ? global : profile))
            continue;
        HKEY key = row.entry->IsGlobal() ? productKey.Get() : profileKey.Get();
        // A null key has had its failure noted above, so its rows are skipped without a message
        // each.
        if (key && !NoteWriteResult(row.entry->name, WriteRow(key, row)))
            complete = false;
    }
    return complete;
}

// Logs a failure when it first appears and stays silent while it lasts. A success forgets it, so
// fail, fail, succeed, fail gives two messages.
bool ConfigStore::NoteWriteResult(const std::wstring& what, LONG status) {
    if (status == ERROR_SUCCESS) {
        failingWrites_.erase(what);
        return true;
    }
    if (failingWrites_.insert(what).second)
        LogWin32Failure(L"Settings", what.c_str(), static_cast<DWORD>(status));
    return false;
}

LONG ConfigStore::WriteRow(HKEY key, const Row& row) {
    const ConfigEntry& entry = *row.entry;
    // A value already absent is as good as a deleted one.
    auto deleteValue = [&] {
        LONG status = RegDeleteValueW(key, entry.name);
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    };
    if (entry.Type() == ConfigEntry::String) {
        if (row.text && row.text->length == 0)
            return deleteValue();
        // A text never set is written as an empty text, unlike one reset to its default.
        const wchar_t* text = row.text ? row.text->CStr() : L"";
        DWORD bytes = row.text ? row.text->length * sizeof(wchar_t) : 0;
        return RegSetValueExW(key, entry.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    }
    int32_t number = row.number;
    // Only the number to be stored is replaced; the row keeps its own. The default check below
    // uses the held number too.
    if (auto held = heldValues_.find(entry.id); held != heldValues_.end())
        number = held->second;
    bool isDefault = entry.Type() == ConfigEntry::Bool
                         ? static_cast<uint8_t>(number) == static_cast<uint8_t>(entry.defaultValue)
                         : number == entry.defaultValue;
    if (isDefault)
        return deleteValue();
    DWORD stored = entry.Type() == ConfigEntry::Bool ? static_cast<uint8_t>(number) : static_cast<DWORD>(number);
    return RegSetValueExW(key, entry.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), sizeof(stored));
}

void ConfigStore::ImportOldKey() {
    Transaction transaction(*this);
    UniqueRegKey productKey = OpenKey(location_.productKey, KEY_ALL_ACCESS);
    // Only tests that the value is there as text; its presence means the product key is already in
    // use, and the import must not overwrite it.
    if (productKey && RegGetValueW(productKey.Get(), nullptr, L"CurrentUserProfile", RRF_RT_REG_SZ, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS)
        return;
    UniqueRegKey oldKey = OpenKey(location_.oldEditionKey, KEY_ALL_ACCESS);
    if (!oldKey)
        return;
    if (!productKey)
        productKey = OpenOrCreateKey(location_.productKey, KEY_ALL_ACCESS);
    if (!productKey)
        return;
    // The old key is deleted only after a successful copy. RegDeleteTreeW with no subkey name
    // empties the key but leaves it, so it is closed and then deleted by path.
    if (RegCopyTreeW(oldKey.Get(), nullptr, productKey.Get()) == ERROR_SUCCESS) {
        RegDeleteTreeW(oldKey.Get(), nullptr);
        oldKey.Reset();
        RegDeleteKeyW(HKEY_CURRENT_USER, location_.oldEditionKey.c_str());
    }
}

void ConfigStore::DeleteProfileKey(const StringW& profileName) {
    // An empty or path-like name would reach the product key or another key.
    if (!IsValidProfileName(profileName))
        return;
    std::wstring path = location_.productKey + L"\\" + profileName.CStr();
    // RegDeleteKeyW refuses a key that has subkeys. The profile list and the rows in memory are
    // not touched.
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// Lets a number differ in memory without the change being saved: with 5 held and 8 in the row,
// GetInt gives 8 and Save writes 5. String rows ignore it.
void ConfigStore::HoldPersistedValue(EID id, int32_t value) {
    Transaction transaction(*this);
    heldValues_[id] = value;
}

void ConfigStore::ReleasePersistedValues() {
    Transaction transaction(*this);
    heldValues_.clear();
}

bool ConfigStore::IsValueHeld(EID id) {
    Transaction transaction(*this);
    return heldValues_.count(id) != 0;
}

std::wstring ConfigStore::ConfigurationText() {
    std::wstring text = L"Current Config:\n";
    Transaction transaction(*this);
    for (const Row& row : rows_) {
        text += L"\t";
        if (row.entry->name)
            text += row.entry->name;
        text += L": ";
        switch (row.entry->Type()) {
        case ConfigEntry::Int:
        case ConfigEntry::UInt: text += std::to_wstring(row.number); break;
        case ConfigEntry::Bool: text += static_cast<uint8_t>(row.number) ? L"True" : L"False"; break;
        case ConfigEntry::String:
            if (row.text)
                text += row.text->EscapeNonPrintable().CStr();
            break;
        }
        text += L"\n";
    }
    return text;
}

void ConfigStore::LogAll() {
    // The text is complete and its Transaction over before logging starts, so this call does not
    // hold the store's lock meanwhile.
    LogInfo(ConfigurationText());
}
