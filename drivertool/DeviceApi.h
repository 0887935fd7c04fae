// The driver tool's whole view of the operating system: one method for each SetupAPI or
// configuration-manager call it makes, with the call's own arguments, so the actions can run
// against a test's device world as well as against the real one.
#pragma once

#include <windows.h>

#include <cfgmgr32.h>
#include <devpropdef.h>
#include <setupapi.h>

// Results come back as the system's own status values, so each caller decides which failures
// matter. A set obtained from GetClassDevs belongs to the caller, who ends it with
// DestroyDeviceInfoList.
class DeviceApi {
public:
    virtual ~DeviceApi() = default;

    // A null deviceId asks for the root of the device tree; node is meaningful only after
    // CR_SUCCESS.
    virtual CONFIGRET LocateDevNode(DEVINST* node, const wchar_t* deviceId, ULONG flags) = 0;
    virtual CONFIGRET ReenumerateDevNode(DEVINST node, ULONG flags) = 0;

    // INVALID_HANDLE_VALUE when the set cannot be built.
    virtual HDEVINFO GetClassDevs(const GUID* classGuid, const wchar_t* enumerator, HWND parent, DWORD flags) = 0;
    virtual BOOL DestroyDeviceInfoList(HDEVINFO set) = 0;
    // The caller fills in device->cbSize beforehand. DeviceSet::ForEach takes any FALSE as the end
    // of the set.
    virtual BOOL EnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) = 0;
    // bufferSize counts bytes although the text is wide: 400 bytes hold 200 characters, terminator
    // included.
    virtual BOOL GetDeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type,
                                           BYTE* buffer, DWORD bufferSize) = 0;
    virtual BOOL GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY& key, DEVPROPTYPE* type,
                                   BYTE* buffer, DWORD bufferSize) = 0;
    // params points at the header that begins a larger structure, so paramsSize is the size of the
    // whole structure, not of the header.
    virtual BOOL SetClassInstallParams(HDEVINFO set, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params,
                                       DWORD paramsSize) = 0;
    // Works with the parameters last set for the device, which is why SetClassInstallParams has to
    // succeed first.
    virtual BOOL CallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device) = 0;

    // Takes the INF's file name in the system's INF directory; RemoveSupportedDevices reads it
    // from the device before removing that device.
    virtual BOOL UninstallOemInf(const wchar_t* infFileName, DWORD flags) = 0;
    // mediaRoot may be null; mediaType says how it is to be understood.
    virtual BOOL CopyOemInf(const wchar_t* sourceInfPath, const wchar_t* mediaRoot, DWORD mediaType,
                            DWORD copyStyle) = 0;
};

// The system's SetupAPI and configuration manager.
class SystemDeviceApi final : public DeviceApi {
public:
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
};
