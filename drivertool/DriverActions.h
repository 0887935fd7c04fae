// The three actions of the driver tool over the device set.
#pragma once

#include "drivertool/CommandLine.h"
#include "drivertool/DeviceApi.h"

#include <optional>
#include <string>

// The path of an INF file is built in a buffer of this many characters, terminator included.
constexpr size_t kInfPathChars = 260;

// Refreshes the whole device tree from its root.
void ReenumerateDeviceTree(DeviceApi& api);
// Removes every supported device and its driver package, then refreshes the device's parent.
void RemoveSupportedDevices(DeviceApi& api);
// Adds the named driver packages from the folder, then refreshes the parents of the supported
// devices so they pick up the new drivers.
void InstallDriverPackages(DeviceApi& api, const InstallArguments& arguments);

// folder + "\" + name; nothing when that does not fit kInfPathChars, as a shortened path could
// name a different file.
std::optional<std::wstring> InfPath(const std::wstring& folder, const std::wstring& name);
// True when the hardware id begins with the id of a supported tracker device.
bool IsSupportedHardwareId(const std::wstring& hardwareId);
