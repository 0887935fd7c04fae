// A device world for the driver tool's tests: devices with their hardware ids, instance ids,
// parents and driver packages behind the same calls as SetupAPI, checking each call's arguments
// as the system would and recording what the tool changed, in order:
//   "locate root", "reenumerate root", "remove <id>", "uninstall <inf>", "refresh <id>", "copy <path>".
// A call with other arguments than the tool must use is recorded with them, so it shows in a diff.
// A removed device leaves the world as it leaves the system: it is gone from the set it was removed
// through (the devices after it move down one index) and from every set built later.
#pragma once

#include "drivertool/DeviceApi.h"

#include <map>
#include <string>
#include <vector>

struct FakeDevice {
    std::wstring instanceId;
    std::vector<std::wstring> hardwareIds;  // empty: the property is missing
    std::wstring parentId;                  // empty: the property is missing
    std::wstring infPath;                   // empty: the property is missing
};

class FakeDeviceWorld final : public DeviceApi {
public:
    explicit FakeDeviceWorld(std::vector<FakeDevice> devices = {})
        : devices_(std::move(devices)), removed_(devices_.size(), false) {}

    bool deviceSetFails = false;
    bool rootMissing = false;
    bool classInstallParamsRejected = false;

    const std::vector<std::wstring>& Calls() const { return calls_; }
    size_t OpenSets() const { return openSets_.size(); }
    // The instance ids of the devices not removed, in enumeration order.
    std::vector<std::wstring> PresentDevices() const;

    CONFIGRET LocateDevNode(DEVINST* node, const wchar_t* deviceId, ULONG flags) override;
    CONFIGRET ReenumerateDevNode(DEVINST node, ULONG flags) override;
    HDEVINFO GetClassDevs(const GUID* classGuid, const wchar_t* enumerator, HWND parent, DWORD flags) override;
    BOOL DestroyDeviceInfoList(HDEVINFO set) override;
    BOOL EnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL GetDeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type, BYTE* buffer,
                                   DWORD bufferSize) override;
    BOOL GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY& key, DEVPROPTYPE* type,
                           BYTE* buffer, DWORD bufferSize) override;
    BOOL SetClassInstallParams(HDEVINFO set, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params,
                               DWORD paramsSize) override;
    BOOL CallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device) override;
    BOOL UninstallOemInf(const wchar_t* infFileName, DWORD flags) override;
    BOOL CopyOemInf(const wchar_t* sourceInfPath, const wchar_t* mediaRoot, DWORD mediaType, DWORD copyStyle) override;

private:
    // The device an element of an open set stands for, or null (with a test failure) for a bad one.
    const FakeDevice* DeviceOf(HDEVINFO set, const SP_DEVINFO_DATA* device) const;
    using ParamsKey = std::pair<HDEVINFO, DEVINST>;

    // Device element n (DevInst) stands for devices_[n - 1] in every set.
    std::vector<FakeDevice> devices_;
    std::vector<bool> removed_;
    std::vector<std::wstring> calls_;
    // The elements of each open set, by enumeration index.
    std::map<HDEVINFO, std::vector<DEVINST>> openSets_;
    uintptr_t nextSet_ = 0x1000;
    // The class-install parameters last set for each element, as raw bytes.
    std::map<ParamsKey, std::vector<BYTE>> installParams_;
};
