#include "services/UsageRecords.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "ui/UIWindowsButton.h"
#include "ui/UIWindowsCheckbox.h"
#include "ui/UIWindowsControl.h"
#include "ui/UIWindowsList.h"
#include "ui/UIWindowsSlider.h"

namespace {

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

UsageRecord& UsageRecord::Text(const StringW& text) {
    const StringA narrow(text);  // empty when it cannot be converted: written as length 0
    Unsigned(narrow.length);
    const uint32_t before = bytes_.length;
    bytes_.Append(narrow.CStr(), narrow.length);
    Grew(before, narrow.length != 0);
    return *this;
}

StringA SettingRecord(ConfigStore& store, int32_t id) {
    const ConfigEntry* entry = FindEntry(id);
    if (!entry)
        return StringA();
    const EID setting = static_cast<EID>(id);
    switch (entry->Type()) {
    case ConfigEntry::Int: return UsageRecord(UsageIntSetting).Number(id).Number(store.GetInt(setting)).Bytes();
    case ConfigEntry::UInt:
        return UsageRecord(UsageIntSetting).Number(id).Unsigned(static_cast<uint32_t>(store.GetInt(setting))).Bytes();
    case ConfigEntry::Bool:
        return UsageRecord(store.GetBool(setting) ? UsageBoolSettingTrue : UsageBoolSettingFalse).Number(id).Bytes();
    case ConfigEntry::String:
        return UsageRecord(UsageStringSetting).Number(id).Unsigned(store.GetString(setting).length).Bytes();
    }
    return StringA();
}

StringA ActivationRecord(UIWindowsControl* control, bool byGaze) {
    // By run-time class, in this order: buttons (and every class derived from them, the list's
    // item buttons too), check boxes, lists, sliders. A check box counts in the state it has when
    // the activation is announced; its owner flips it afterwards.
    if (auto* button = dynamic_cast<UIWindowsButton*>(control))
        return UsageRecord(byGaze ? UsageButtonByGaze : UsageButtonByMouse).Text(button->GetText().GetText()).Bytes();
    if (auto* checkbox = dynamic_cast<UIWindowsCheckbox*>(control)) {
        const UsageRecordType code = checkbox->IsChecked() ? (byGaze ? UsageCheckedByGaze : UsageCheckedByMouse)
                                                           : (byGaze ? UsageUncheckedByGaze : UsageUncheckedByMouse);
        return UsageRecord(code).Text(checkbox->GetText().GetText()).Bytes();
    }
    if (auto* list = dynamic_cast<UIWindowsList*>(control))
        return UsageRecord(byGaze ? UsageListByGaze : UsageListByMouse)
            .Text(list->GetTitle().GetText())
            .Text(list->GetSelectedText())
            .Bytes();
    if (auto* slider = dynamic_cast<UIWindowsSlider*>(control))
        return UsageRecord(byGaze ? UsageSliderByGaze : UsageSliderByMouse)
            .Text(slider->GetText().GetText())
            .Number(static_cast<int32_t>(slider->GetValue()))
            .Bytes();
    return StringA();
}
