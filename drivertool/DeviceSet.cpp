#include "drivertool/DeviceSet.h"

#include <vector>

namespace {

constexpr DWORD kHardwareIdBytes = 400;

// The text at the start of a buffer that a successful read filled; the last character is forced
// to a terminator so a value without one cannot run past the buffer.
std::optional<std::wstring> TextOf(std::vector<wchar_t>& buffer) {
    buffer.back() = L'\0';
    std::wstring text(buffer.data());
    if (text.empty())
        return std::nullopt;
    return text;
}

}  // namespace

DeviceSet::DeviceSet(DeviceApi& api) : api_(api), set_(api.GetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES)) {}

DeviceSet::~DeviceSet() {
    if (IsValid())
        api_.DestroyDeviceInfoList(set_);
}

std::optional<std::wstring> DeviceSet::FirstHardwareId(SP_DEVINFO_DATA& device) {
    std::vector<wchar_t> buffer(kHardwareIdBytes / sizeof(wchar_t));
    DWORD type = 0;
    if (!api_.GetDeviceRegistryProperty(set_, &device, SPDRP_HARDWAREID, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                        kHardwareIdBytes))
        return std::nullopt;
    return TextOf(buffer);
}

std::optional<std::wstring> DeviceSet::StringProperty(SP_DEVINFO_DATA& device, const DEVPROPKEY& key,
                                                      DWORD bufferBytes) {
    std::vector<wchar_t> buffer(bufferBytes / sizeof(wchar_t));
    DEVPROPTYPE type = DEVPROP_TYPE_EMPTY;
    if (!api_.GetDeviceProperty(set_, &device, key, &type, reinterpret_cast<BYTE*>(buffer.data()), bufferBytes))
        return std::nullopt;
    return TextOf(buffer);
}

void DeviceSet::CallClassInstaller(SP_DEVINFO_DATA& device, SP_CLASSINSTALL_HEADER& params, DWORD paramsSize) {
    // Without its parameters the installer would act with whatever scope the set holds.
    if (api_.SetClassInstallParams(set_, &device, &params, paramsSize))
        api_.CallClassInstaller(params.InstallFunction, set_, &device);
}
