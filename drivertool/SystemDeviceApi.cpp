/*
 * Passes each DeviceApi call on to the matching SetupAPI or configuration-manager function and
 * returns its result unchanged. It keeps no state, so the caller carries the set and the device
 * data from one call to the next.
 */
#include "drivertool/DeviceApi.h"

CONFIGRET SystemDeviceApi::LocateDevNode(DEVINST* node, const wchar_t* deviceId, ULONG flags) {
    // The function's parameter is declared non-const although it only reads the id, hence the
    // cast; a null id passes through as null.
    return CM_Locate_DevNodeW(node, const_cast<wchar_t*>(deviceId), flags);
}

CONFIGRET SystemDeviceApi::ReenumerateDevNode(DEVINST node, ULONG flags) {
    return CM_Reenumerate_DevNode(node, flags);
}

HDEVINFO SystemDeviceApi::GetClassDevs(const GUID* classGuid, const wchar_t* enumerator, HWND parent, DWORD flags) {
    return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}

BOOL SystemDeviceApi::DestroyDeviceInfoList(HDEVINFO set) {
    return SetupDiDestroyDeviceInfoList(set);
}

BOOL SystemDeviceApi::EnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) {
    return SetupDiEnumDeviceInfo(set, index, device);
}

BOOL SystemDeviceApi::GetDeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type,
                                                BYTE* buffer, DWORD bufferSize) {
    // The null gives up the required size: a buffer that is too small yields FALSE without telling
    // how large it should be.
    return SetupDiGetDeviceRegistryPropertyW(set, device, property, type, buffer, bufferSize, nullptr);
}

BOOL SystemDeviceApi::GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY& key, DEVPROPTYPE* type,
                                        BYTE* buffer, DWORD bufferSize) {
    // The key goes by address here; the null again leaves out the required size, and the flags
    // must be 0.
    return SetupDiGetDevicePropertyW(set, device, &key, type, buffer, bufferSize, nullptr, 0);
}

BOOL SystemDeviceApi::SetClassInstallParams(HDEVINFO set, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params,
                                            DWORD paramsSize) {
    return SetupDiSetClassInstallParamsW(set, device, params, paramsSize);
}

BOOL SystemDeviceApi::CallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device) {
    return SetupDiCallClassInstaller(function, set, device);
}

BOOL SystemDeviceApi::UninstallOemInf(const wchar_t* infFileName, DWORD flags) {
    // The last parameter is reserved and must be null.
    return SetupUninstallOEMInfW(infFileName, flags, nullptr);
}

BOOL SystemDeviceApi::CopyOemInf(const wchar_t* sourceInfPath, const wchar_t* mediaRoot, DWORD mediaType,
                                 DWORD copyStyle) {
    // The closing nulls and zero decline the name under which the system stores the copied INF.
    return SetupCopyOEMInfW(sourceInfPath, mediaRoot, mediaType, copyStyle, nullptr, 0, nullptr, nullptr);
}
