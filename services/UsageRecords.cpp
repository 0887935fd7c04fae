/*
 * Encodes settings and control activations as byte records. SettingRecord and ActivationRecord
 * choose a type code, chain the fields onto a UsageRecord and return its bytes, or an empty string
 * when there is nothing to record. Each field method checks that the record grew and otherwise
 * marks it incomplete, so callers can chain without testing each step. The order of the chained
 * calls is the layout a reader of the stream depends on.
 */
#include "services/UsageRecords.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"

namespace {

// The table has no stored length; its end is the entry whose id is EndOfTable.
const ConfigEntry* FindEntry(int32_t id) {
    for (const ConfigEntry* entry = ConfigTable(); entry->id != EndOfTable; ++entry) {
        if (entry->id == id)
            return entry;
    }
    return nullptr;
}

}  // namespace

UsageRecord::UsageRecord(UsageRecordType code) {
    Number(static_cast<int32_t>(code));
}

// StringA's appends go in whole or not at all, so a field that went in made the record longer.
void UsageRecord::Grew(uint32_t before, bool expectGrowth) {
    if (expectGrowth && bytes_.length == before)
        complete_ = false;
}

// Signed LEB128 keeps seven bits a byte and uses bit 6 of the last one as the sign, so 63 is the
// single byte 3F but 64 needs C0 00.
UsageRecord& UsageRecord::Number(int32_t value) {
    const uint32_t before = bytes_.length;
    bytes_.AppendSleb128(value);
    Grew(before, true);
    return *this;
}

UsageRecord& UsageRecord::Number(int64_t value) {
    const uint32_t before = bytes_.length;
    bytes_.AppendSleb128(value);
    Grew(before, true);
    return *this;
}

UsageRecord& UsageRecord::Unsigned(uint32_t value) {
    const uint32_t before = bytes_.length;
    bytes_.AppendSleb128(value);
    Grew(before, true);
    return *this;
}

// "Play" is written as 04 50 6C 61 79.
UsageRecord& UsageRecord::Text(const StringW& text) {
    const StringA narrow(text);  // empty when it cannot be converted: written as length 0
    Unsigned(narrow.length);
    const uint32_t before = bytes_.length;
    bytes_.Append(narrow.CStr(), narrow.length);
    // An empty text adds no bytes after its length, which must not be taken for a failed append.
    Grew(before, narrow.length != 0);
    return *this;
}

// A user's "Anna" goes out as 04 2A 2A 2A 2A. The stars count the characters of the wide text, not
// its ANSI bytes.
UsageRecord& UsageRecord::Text(const ControlUsage::Text& text) {
    if (!text.fromUser)
        return Text(text.text);
    StringW mask;
    for (uint32_t i = 0; i < text.text.length; ++i)
        mask += L"*";
    if (mask.length != text.text.length)
        complete_ = false;  // no memory: the length would be wrong
    return Text(mask);
}

StringA SettingRecord(ConfigStore& store, int32_t id) {
    const ConfigEntry* entry = FindEntry(id);
    if (!entry)
        return StringA();
    const EID setting = static_cast<EID>(id);
    switch (entry->Type()) {
    case ConfigEntry::Int: return UsageRecord(UsageIntSetting).Number(id).Number(store.GetInt(setting)).Bytes();
    case ConfigEntry::UInt:
        // GetInt's result is cast back to unsigned, so a stored bit pattern that reads as -1 is
        // recorded as 4294967295.
        return UsageRecord(UsageIntSetting).Number(id).Unsigned(static_cast<uint32_t>(store.GetInt(setting))).Bytes();
    case ConfigEntry::Bool:
        return UsageRecord(store.GetBool(setting) ? UsageBoolSettingTrue : UsageBoolSettingFalse).Number(id).Bytes();
    case ConfigEntry::String:
        // Only the length is put into the record; the text itself must stay out.
        return UsageRecord(UsageStringSetting).Number(id).Unsigned(store.GetString(setting).length).Bytes();
    }
    return StringA();
}

// Kind and byGaze together pick the type code, and the kind alone decides the fields. A slider
// named "Vol" set to 70 by gaze gives 0C 03 56 6F 6C C6 00: type 12, the name with its length,
// then the value.
StringA ActivationRecord(const ControlUsage& usage, bool byGaze) {
    using Kind = ControlUsage::Kind;
    switch (usage.kind) {
    case Kind::Button: return UsageRecord(byGaze ? UsageButtonByGaze : UsageButtonByMouse).Text(usage.name).Bytes();
    case Kind::Checkbox: {
        const UsageRecordType code = usage.checked ? (byGaze ? UsageCheckedByGaze : UsageCheckedByMouse)
                                                   : (byGaze ? UsageUncheckedByGaze : UsageUncheckedByMouse);
        return UsageRecord(code).Text(usage.name).Bytes();
    }
    case Kind::List:
        return UsageRecord(byGaze ? UsageListByGaze : UsageListByMouse).Text(usage.name).Text(usage.item).Bytes();
    case Kind::Slider:
        return UsageRecord(byGaze ? UsageSliderByGaze : UsageSliderByMouse)
            .Text(usage.name)
            .Number(usage.value)
            .Bytes();
    case Kind::NotRecorded: break;
    }
    return StringA();
}
