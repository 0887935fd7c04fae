#include "core/PowerSettings.h"

#include <optional>
#include <string>

#include "core/UniqueHandle.h"

namespace {

using ActiveScheme = UniqueLocalMemory<GUID*>;

ActiveScheme GetActive(const PowerFunctions& power) {
    ActiveScheme scheme;
    if (power.getActiveScheme(nullptr, scheme.Put()) != ERROR_SUCCESS)
        scheme.Reset();
    return scheme;
}

template <typename Function>
bool Bind(HMODULE module, const char* name, Function& function) {
    // Through a plain function pointer type, which any function pointer may be cast to and from.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

std::optional<PowerFunctions> BindPowerFunctions() {
    // By full path, so that no "PowrProf.dll" on the search path is loaded instead.
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    std::wstring path = std::wstring(folder, length) + L"\\PowrProf.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return std::nullopt;
    PowerFunctions power;
    bool all = Bind(module, "PowerWriteACValueIndex", power.writeAcValueIndex);
    all = Bind(module, "PowerWriteDCValueIndex", power.writeDcValueIndex) && all;
    all = Bind(module, "PowerReadACValueIndex", power.readAcValueIndex) && all;
    all = Bind(module, "PowerReadDCValueIndex", power.readDcValueIndex) && all;
    all = Bind(module, "PowerSetActiveScheme", power.setActiveScheme) && all;
    all = Bind(module, "PowerGetActiveScheme", power.getActiveScheme) && all;
    if (!all)
        return std::nullopt;
    return power;
}

// Null when the library or one of its functions is missing; asked again, the answer is the same.
const PowerFunctions* SystemPowerFunctions() {
    static const std::optional<PowerFunctions> power = BindPowerFunctions();
    return power ? &*power : nullptr;
}

}  // namespace

bool LoadPowerApi() {
    return SystemPowerFunctions() != nullptr;
}

bool SetProcessorIdleDisabled(bool disabled) {
    const PowerFunctions* power = SystemPowerFunctions();
    return power && SetProcessorIdleDisabled(*power, disabled);
}

bool IsProcessorIdleDisabled() {
    const PowerFunctions* power = SystemPowerFunctions();
    return power && IsProcessorIdleDisabled(*power);
}

bool SetProcessorIdleDisabled(const PowerFunctions& power, bool disabled) {
    ActiveScheme scheme = GetActive(power);
    if (!scheme)
        return false;
    const GUID* s = scheme.Get();
    const GUID* group = &kProcessorSettingsSubgroup;
    const GUID* setting = &kProcessorIdleDisable;

    // The old values, so that a change that fails half-way can be taken back: a scheme left with
    // only one of the two values changed would read as "not disabled" and never be restored.
    DWORD oldAc = 0;
    DWORD oldDc = 0;
    if (power.readAcValueIndex(nullptr, s, group, setting, &oldAc) != ERROR_SUCCESS ||
        power.readDcValueIndex(nullptr, s, group, setting, &oldDc) != ERROR_SUCCESS)
        return false;

    DWORD value = disabled ? 1 : 0;
    if (power.writeAcValueIndex(nullptr, s, group, setting, value) != ERROR_SUCCESS)
        return false;
    if (power.writeDcValueIndex(nullptr, s, group, setting, value) != ERROR_SUCCESS) {
        power.writeAcValueIndex(nullptr, s, group, setting, oldAc);
        return false;
    }
    // Applying the scheme makes the change take effect.
    if (power.setActiveScheme(nullptr, s) != ERROR_SUCCESS) {
        power.writeAcValueIndex(nullptr, s, group, setting, oldAc);
        power.writeDcValueIndex(nullptr, s, group, setting, oldDc);
        return false;
    }
    return true;
}

bool IsProcessorIdleDisabled(const PowerFunctions& power) {
    ActiveScheme scheme = GetActive(power);
    if (!scheme)
        return false;
    DWORD ac = 0;
    DWORD dc = 0;
    power.readAcValueIndex(nullptr, scheme.Get(), &kProcessorSettingsSubgroup, &kProcessorIdleDisable, &ac);
    power.readDcValueIndex(nullptr, scheme.Get(), &kProcessorSettingsSubgroup, &kProcessorIdleDisable, &dc);
    return ac != 0 && dc != 0;
}
