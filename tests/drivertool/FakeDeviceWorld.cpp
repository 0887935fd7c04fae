/*
 * Plays the part of the Windows device installation functions from lists in memory. A device's
 * number, its DEVINST, is its index in the device list plus one; the list keeps removed devices
 * and marks them, so numbers stay valid. Opening a set takes a list of the numbers still present,
 * the other calls look their device up through it, and a removal strikes the number from all open
 * sets. Actions go into one log of text lines, short when the arguments are the expected ones and
 * longer otherwise, so a test that compares logs also checks arguments. Misuse of sets and
 * elements fails the running test at once.
 */
#include "FakeDeviceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <devpkey.h>

namespace {

// Lies far above the small numbers given to the listed devices, so the root is not mistaken for
// one of them.
constexpr DEVINST kRootNode = 0x7001;

// Copies a value into a caller's buffer as the system does: all of it, or nothing and
// ERROR_INSUFFICIENT_BUFFER.
BOOL CopyOut(const std::wstring& value, BYTE* buffer, DWORD bufferSize) {
    // Counts bytes, not characters, and includes any terminators the caller has put into the
    // value. A value that fills the buffer exactly still fits.
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (bytes > bufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, value.data(), bytes);
    return TRUE;
}

// Lets the property readers set the error and return failure in one statement.
BOOL Missing() {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
}

std::wstring Number(unsigned long value) {
    return std::to_wstring(value);
}

}  // namespace

// Only the root with the normal flag is answered. Anything else is logged with its arguments, so
// it shows up in the test's list of calls.
CONFIGRET FakeDeviceWorld::LocateDevNode(DEVINST* node, const wchar_t* deviceId, ULONG flags) {
    if (deviceId != nullptr || flags != CM_LOCATE_DEVNODE_NORMAL) {
        calls_.push_back(L"locate " + std::wstring(deviceId ? deviceId : L"root") + L" flags " + Number(flags));
        return CR_INVALID_FLAG;
    }
    // Leaves before logging and without writing the node, so a caller that ignored the result
    // would go on with whatever its variable held.
    if (rootMissing)
        return CR_NO_SUCH_DEVNODE;
    calls_.push_back(L"locate root");
    *node = kRootNode;
    return CR_SUCCESS;
}

CONFIGRET FakeDeviceWorld::ReenumerateDevNode(DEVINST node, ULONG flags) {
    // Node and flags are written out when they differ from the expected ones; the call itself
    // succeeds either way.
    if (node == kRootNode && flags == 0)
        calls_.push_back(L"reenumerate root");
    else
        calls_.push_back(L"reenumerate node " + Number(node) + L" flags " + Number(flags));
    return CR_SUCCESS;
}

HDEVINFO FakeDeviceWorld::GetClassDevs(const GUID* classGuid, const wchar_t* enumerator, HWND parent, DWORD flags) {
    // Every class, present or not: no class, enumerator or window, and no DIGCF_PRESENT.
    EXPECT_EQ(classGuid, nullptr);
    EXPECT_EQ(enumerator, nullptr);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(flags, static_cast<DWORD>(DIGCF_ALLCLASSES));
    if (deviceSetFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The handle is just a running number and points to nothing. Each open gets a new one, so a
    // closed set is not confused with a later one.
    auto set = reinterpret_cast<HDEVINFO>(nextSet_++);
    // The index operator creates the entry, which is what makes the set count as open.
    std::vector<DEVINST>& elements = openSets_[set];
    for (size_t i = 0; i < devices_.size(); ++i) {
        // Devices removed earlier are left out, but the others keep their numbers: with the first
        // of three removed, the set holds 2 and 3.
        if (!removed_[i])
            elements.push_back(static_cast<DEVINST>(i + 1));
    }
    return set;
}

BOOL FakeDeviceWorld::DestroyDeviceInfoList(HDEVINFO set) {
    // Erasing nothing means the set was closed before or was not opened here.
    if (openSets_.erase(set) == 0) {
        ADD_FAILURE() << "destroying a device set that is not open";
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

std::vector<std::wstring> FakeDeviceWorld::PresentDevices() const {
    std::vector<std::wstring> present;
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (!removed_[i])
            present.push_back(devices_[i].instanceId);
    }
    return present;
}

// The common check of the calls that take a device element. It reports the test failure itself and
// returns null, so callers only have to stop. The pointer leads into the device list and is not
// the caller's to free.
const FakeDevice* FakeDeviceWorld::DeviceOf(HDEVINFO set, const SP_DEVINFO_DATA* device) const {
    auto found = openSets_.find(set);
    if (found == openSets_.end()) {
        ADD_FAILURE() << "call on a device set that is not open";
        return nullptr;
    }
    // The size field must be filled in, as the real functions demand. Number 0 belongs to no
    // device, since numbering starts at 1.
    if (device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA) || device->DevInst == 0 ||
        device->DevInst > devices_.size()) {
        ADD_FAILURE() << "call with a device element the set did not hand out";
        return nullptr;
    }
    const std::vector<DEVINST>& elements = found->second;
    // A number within range may still belong to a device removed since the element was handed out;
    // the set's own list tells.
    if (std::find(elements.begin(), elements.end(), device->DevInst) == elements.end()) {
        ADD_FAILURE() << "call with the element of a removed device";
        return nullptr;
    }
    return &devices_[device->DevInst - 1];
}

BOOL FakeDeviceWorld::EnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) {
    auto found = openSets_.find(set);
    if (found == openSets_.end()) {
        ADD_FAILURE() << "enumerating a device set that is not open";
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (device->cbSize != sizeof(SP_DEVINFO_DATA)) {
        ADD_FAILURE() << "SP_DEVINFO_DATA without its size";
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // The normal end of a listing, so no test failure is reported.
    if (index >= found->second.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    // The index is a place in the current list. Removing the device at index 1 of 1, 2, 3 leaves
    // 1, 3, and index 1 now gives device 3: a caller that counts on after a removal misses it.
    device->DevInst = found->second[index];
    return TRUE;
}

BOOL FakeDeviceWorld::GetDeviceRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type,
                                                BYTE* buffer, DWORD bufferSize) {
    const FakeDevice* fake = DeviceOf(set, device);
    EXPECT_EQ(property, static_cast<DWORD>(SPDRP_HARDWAREID));
    if (!fake || property != SPDRP_HARDWAREID || fake->hardwareIds.empty())
        return Missing();
    // Every id gets its own terminator and the list one more: two ids "A" and "B" become five
    // characters, 10 bytes.
    std::wstring multiString;
    for (const std::wstring& id : fake->hardwareIds)
        multiString += id + L'\0';
    multiString += L'\0';
    // Set before the copy, so the type is known even when the buffer turns out too small.
    if (type)
        *type = REG_MULTI_SZ;
    return CopyOut(multiString, buffer, bufferSize);
}

BOOL FakeDeviceWorld::GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY& key, DEVPROPTYPE* type,
                                        BYTE* buffer, DWORD bufferSize) {
    const FakeDevice* fake = DeviceOf(set, device);
    if (!fake)
        return Missing();
    // Stays null for an unexpected key, which then also reads as missing.
    const std::wstring* value = nullptr;
    if (IsEqualDevPropKey(key, DEVPKEY_Device_InstanceId))
        value = &fake->instanceId;
    else if (IsEqualDevPropKey(key, DEVPKEY_Device_Parent))
        value = &fake->parentId;
    else if (IsEqualDevPropKey(key, DEVPKEY_Device_DriverInfPath))
        value = &fake->infPath;
    else
        ADD_FAILURE() << "reading a property the tool has no use for";
    // An empty field stands for a property the device does not have, such as a parent or an INF
    // name.
    if (!value || value->empty())
        return Missing();
    *type = DEVPROP_TYPE_STRING;
    // The terminator is part of the size: an id of 122 characters needs room for 123, or nothing
    // is copied.
    return CopyOut(*value + L'\0', buffer, bufferSize);
}

BOOL FakeDeviceWorld::SetClassInstallParams(HDEVINFO set, SP_DEVINFO_DATA* device, SP_CLASSINSTALL_HEADER* params,
                                            DWORD paramsSize) {
    if (!DeviceOf(set, device))
        return FALSE;
    // This field holds the size of the header alone; the size of the whole structure comes in
    // paramsSize.
    if (params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) {
        ADD_FAILURE() << "class-install header without its size";
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // Each install function has its own structure, and its full size must be passed.
    // CallClassInstaller relies on this check when it copies the structure back out.
    DWORD expectedSize = params->InstallFunction == DIF_REMOVE           ? sizeof(SP_REMOVEDEVICE_PARAMS)
                         : params->InstallFunction == DIF_PROPERTYCHANGE ? sizeof(SP_PROPCHANGE_PARAMS)
                                                                         : 0;
    EXPECT_EQ(paramsSize, expectedSize) << "parameters of install function " << params->InstallFunction;
    if (classInstallParamsRejected || paramsSize != expectedSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(params);
    // The bytes are copied because the caller's structure need not live on until the installer is
    // called. A second call for the same set and device replaces the first.
    installParams_[{set, device->DevInst}] = std::vector<BYTE>(bytes, bytes + paramsSize);
    return TRUE;
}

BOOL FakeDeviceWorld::CallClassInstaller(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA* device) {
    const FakeDevice* fake = DeviceOf(set, device);
    if (!fake)
        return FALSE;
    auto found = installParams_.find({set, device->DevInst});
    const std::vector<BYTE>* params = found == installParams_.end() ? nullptr : &found->second;
    // May only be called when params is not null; both uses test that first.
    auto header = [&] { return reinterpret_cast<const SP_CLASSINSTALL_HEADER*>(params->data()); };
    if (function == DIF_REMOVE) {
        // Logged as a different line and reported as success, so the mistake shows in the
        // comparison of calls and not as an error the tool might handle.
        if (!params || header()->InstallFunction != DIF_REMOVE) {
            calls_.push_back(L"remove " + fake->instanceId + L" without parameters");
            return TRUE;
        }
        SP_REMOVEDEVICE_PARAMS remove;
        // Copied into a real structure because the stored bytes are a plain array. Its size was
        // checked when the parameters were set.
        std::memcpy(&remove, params->data(), sizeof(remove));
        if (remove.Scope != DI_REMOVEDEVICE_GLOBAL || remove.HwProfile != 0) {
            calls_.push_back(L"remove " + fake->instanceId + L" scope " + Number(remove.Scope) + L" profile " +
                             Number(remove.HwProfile));
            return TRUE;
        }
        calls_.push_back(L"remove " + fake->instanceId);
        const DEVINST node = device->DevInst;
        // Marked and not erased, since erasing would shift the numbers of all later devices.
        removed_[node - 1] = true;
        // Goes through all open sets, so an element held from any of them is caught as removed
        // from now on.
        for (auto& [openSet, elements] : openSets_)
            std::erase(elements, node);
        installParams_.erase({set, node});
        return TRUE;
    }
    if (function == DIF_PROPERTYCHANGE) {
        if (!params || header()->InstallFunction != DIF_PROPERTYCHANGE) {
            calls_.push_back(L"property change " + fake->instanceId + L" without parameters");
            return TRUE;
        }
        SP_PROPCHANGE_PARAMS change;
        std::memcpy(&change, params->data(), sizeof(change));
        // Exactly this combination counts as a refresh. Any other is logged with its values, and
        // the device stays in its sets either way.
        if (change.StateChange == DICS_PROPCHANGE && change.Scope == DICS_FLAG_CONFIGSPECIFIC && change.HwProfile == 0)
            calls_.push_back(L"refresh " + fake->instanceId);
        else
            calls_.push_back(L"property change " + fake->instanceId + L" state " + Number(change.StateChange) +
                             L" scope " + Number(change.Scope) + L" profile " + Number(change.HwProfile));
        return TRUE;
    }
    // Other install functions change nothing here, but they leave a line that no expected list
    // should miss.
    calls_.push_back(L"install function " + Number(function) + L" on " + fake->instanceId);
    return TRUE;
}

BOOL FakeDeviceWorld::UninstallOemInf(const wchar_t* infFileName, DWORD flags) {
    // The log names the flags only when they are not the forced delete. The devices that used the
    // driver are left as they are.
    if (flags == SUOI_FORCEDELETE)
        calls_.push_back(L"uninstall " + std::wstring(infFileName));
    else
        calls_.push_back(L"uninstall " + std::wstring(infFileName) + L" flags " + Number(flags));
    return TRUE;
}

BOOL FakeDeviceWorld::CopyOemInf(const wchar_t* sourceInfPath, const wchar_t* mediaRoot, DWORD mediaType,
                                 DWORD copyStyle) {
    // No file is looked for, so tests can use paths that do not exist. The plain line stands for a
    // call with no media root, the path media type and no copy flags.
    if (mediaRoot == nullptr && mediaType == SPOST_PATH && copyStyle == 0)
        calls_.push_back(L"copy " + std::wstring(sourceInfPath));
    else
        calls_.push_back(L"copy " + std::wstring(sourceInfPath) + L" media " + Number(mediaType) + L" style " +
                         Number(copyStyle) + (mediaRoot ? L" with media root" : L""));
    return TRUE;
}
