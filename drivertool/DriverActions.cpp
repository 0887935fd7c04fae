#include "drivertool/DriverActions.h"

#include "drivertool/DeviceSet.h"

#include <cwchar>
#include <vector>

// The property keys are defined here, once for the library and its tests.
#include <initguid.h>
#include <devpkey.h>

namespace {

constexpr DWORD kParentBytes = 200;
constexpr DWORD kInfPathBytes = 200;
constexpr DWORD kInstanceIdBytes = 400;

constexpr const wchar_t* kSupportedHardwareIds[] = {
    L"USB\\VID_1409&PID_1000", L"USB\\VID_1409&PID_C007", L"USB\\VID_04B4&PID_1004", L"USB\\VID_04B4&PID_00F3",
    L"USB\\VID_7C5E&PID_2000", L"USB\\VID_7C5E&PID_2001", L"USB\\VID_7C5E&PID_2004",
};

// Only the first hardware id counts: the later ones are less specific and may be shared by
// devices that are not ours.
bool IsSupportedDevice(DeviceSet& devices, SP_DEVINFO_DATA& device) {
    std::optional<std::wstring> hardwareId = devices.FirstHardwareId(device);
    return hardwareId && IsSupportedHardwareId(*hardwareId);
}

// Has the device's parent (its hub) look at its children again.
void RefreshParent(DeviceSet& devices, const std::wstring& parentId) {
    devices.ForEach([&](SP_DEVINFO_DATA& device) {
        std::optional<std::wstring> instanceId =
            devices.StringProperty(device, DEVPKEY_Device_InstanceId, kInstanceIdBytes);
        if (!instanceId || _wcsicmp(instanceId->c_str(), parentId.c_str()) != 0)
            return;
        SP_PROPCHANGE_PARAMS params{};
        params.ClassInstallHeader.cbSize = sizeof(params.ClassInstallHeader);
        params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        params.StateChange = DICS_PROPCHANGE;
        params.Scope = DICS_FLAG_CONFIGSPECIFIC;
        params.HwProfile = 0;
        devices.CallClassInstaller(device, params.ClassInstallHeader, sizeof(params));
    });
}

void RemoveDevice(DeviceSet& devices, SP_DEVINFO_DATA& device) {
    SP_REMOVEDEVICE_PARAMS params{};
    params.ClassInstallHeader.cbSize = sizeof(params.ClassInstallHeader);
    params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
    params.Scope = DI_REMOVEDEVICE_GLOBAL;
    params.HwProfile = 0;
    devices.CallClassInstaller(device, params.ClassInstallHeader, sizeof(params));
}

}  // namespace

bool IsSupportedHardwareId(const std::wstring& hardwareId) {
    for (const wchar_t* supported : kSupportedHardwareIds) {
        if (hardwareId.starts_with(supported))
            return true;
    }
    return false;
}

std::optional<std::wstring> InfPath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder + L"\\" + name;
    if (path.size() >= kInfPathChars)
        return std::nullopt;
    return path;
}

void ReenumerateDeviceTree(DeviceApi& api) {
    DEVINST root = 0;
    if (api.LocateDevNode(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS)
        api.ReenumerateDevNode(root, 0);
}

void RemoveSupportedDevices(DeviceApi& api) {
    DeviceSet devices(api);
    if (!devices.IsValid())
        return;
    // Removing a device takes it out of the set and moves the later ones down one index, so the
    // set is walked to its end before anything is removed: removing during the walk would skip
    // the device after each removed one. The elements stay valid while others are removed.
    struct Supported {
        SP_DEVINFO_DATA device;
        std::optional<std::wstring> parentId;
        std::optional<std::wstring> infPath;
    };
    std::vector<Supported> supported;
    devices.ForEach([&](SP_DEVINFO_DATA& device) {
        if (!IsSupportedDevice(devices, device))
            return;
        supported.push_back({device, devices.StringProperty(device, DEVPKEY_Device_Parent, kParentBytes),
                             devices.StringProperty(device, DEVPKEY_Device_DriverInfPath, kInfPathBytes)});
    });
    for (Supported& found : supported) {
        RemoveDevice(devices, found.device);
        if (found.infPath)
            api.UninstallOemInf(found.infPath->c_str(), SUOI_FORCEDELETE);
        if (found.parentId)
            RefreshParent(devices, *found.parentId);
    }
}

void InstallDriverPackages(DeviceApi& api, const InstallArguments& arguments) {
    for (const std::wstring& name : arguments.infNames) {
        if (std::optional<std::wstring> path = InfPath(arguments.folder, name))
            api.CopyOemInf(path->c_str(), nullptr, SPOST_PATH, 0);
    }
    DeviceSet devices(api);
    if (!devices.IsValid())
        return;
    devices.ForEach([&](SP_DEVINFO_DATA& device) {
        if (!IsSupportedDevice(devices, device))
            return;
        if (std::optional<std::wstring> parentId = devices.StringProperty(device, DEVPKEY_Device_Parent, kParentBytes))
            RefreshParent(devices, *parentId);
    });
}
