// The byte form of usage records. A stream is a plain sequence of records with no header or
// separator; each starts with its type code as signed LEB128 and carries the fields listed below.
// Numbers are signed LEB128 (StringA::AppendSleb128); lengths and unsigned values are the same
// encoding of a non-negative number; a text is its length in bytes and its bytes in the ANSI code
// page (length 0 when it cannot be converted).
//
// Settings of type String are personal (profile names, file paths): they are recorded by id and
// the length of the text in characters, never by the text itself. So is every other text the user
// gave (a profile name on a button or a list item): in its text field it stands as that many '*',
// so the layout stays what the server reads and only the length leaves the machine.
#pragma once

#include <cstdint>

#include "core/StringA.h"
#include "core/StringW.h"
#include "ui/UIWindowsControl.h"

class ConfigStore;

enum UsageRecordType : int32_t {
    UsageStartTime = 1,          // seconds since 1970 (64-bit)
    UsageTimeStep = 2,           // seconds since the previous time record (64-bit)
    UsageButtonByMouse = 3,      // name; "by mouse" also covers touch and keyboard
    UsageButtonByGaze = 4,       // name
    UsageCheckedByMouse = 5,     // name; the check box is now checked
    UsageCheckedByGaze = 6,      // name
    UsageUncheckedByMouse = 7,   // name; the check box is now unchecked
    UsageUncheckedByGaze = 8,    // name
    UsageListByMouse = 9,        // name, selected item's text
    UsageListByGaze = 10,        // name, selected item's text
    UsageSliderByMouse = 11,     // name, value (32-bit)
    UsageSliderByGaze = 12,      // name, value (32-bit)
    UsageIntSetting = 13,        // id, value: signed for Int settings, unsigned encoding for UInt
    UsageBoolSettingTrue = 14,   // id
    UsageBoolSettingFalse = 15,  // id
    UsageStringSetting = 16,     // id, length of the text in characters (unsigned encoding)
    UsageOnBattery = 17,
    UsageOnAcPower = 18,
};

// One record built field by field. A field that could not be appended (no memory) spoils the
// whole record, which then comes out empty: a record cut short would make the rest of the
// stream unreadable.
class UsageRecord {
public:
    explicit UsageRecord(UsageRecordType code);

    UsageRecord& Number(int32_t value);
    UsageRecord& Number(int64_t value);
    // Lengths and unsigned values.
    UsageRecord& Unsigned(uint32_t value);
    // Its length in bytes, then its ANSI bytes.
    UsageRecord& Text(const StringW& text);
    // The program's own text as above; the user's by its length only.
    UsageRecord& Text(const ControlUsage::Text& text);

    // The whole record, or nothing when a field is missing.
    StringA Bytes() const { return complete_ ? bytes_ : StringA(); }

private:
    void Grew(uint32_t before, bool expectGrowth);

    StringA bytes_;
    bool complete_ = true;
};

// The record of one setting's current value, read from the store (which takes its own lock).
// Empty for an id the store does not know.
StringA SettingRecord(ConfigStore& store, int32_t id);

// The record announcing an activation of a control as it describes itself; empty for a kind that
// is not recorded.
StringA ActivationRecord(const ControlUsage& usage, bool byGaze);
