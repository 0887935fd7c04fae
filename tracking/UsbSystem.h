// What the presence checkers ask the operating system: the USB host controllers, the hub controls
// on a controller or hub, the device manager's list of device nodes and the Windows version.
//
// The checkers' own logic (the walk of the tree, speeds, locations, the matching of a device node,
// the classification) sits above this seam and never calls the system directly, so the same logic
// runs on the real machine, on a test's in-memory tree, or on a world that reports its device in
// some other way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/StringW.h"

// An open host controller or hub.
class UsbHubFile {
public:
    virtual ~UsbHubFile() = default;
    // One hub control (DeviceIoControl): in and out may be the same buffer. On success returned
    // holds the number of bytes written to out.
    virtual bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t& returned) = 0;
};

// The device manager's devices of every class, present or not, read one at a time in the system's
// order. The properties are those of the current device.
class DeviceNodeList {
public:
    virtual ~DeviceNodeList() = default;
    // Moves to the next device (the first one on the first call); false after the last.
    virtual bool Next() = 0;
    // Empty when the device has no such property or it cannot be read.
    virtual StringW Driver() = 0;        // the driver key (SPDRP_DRIVER)
    virtual StringW HardwareId() = 0;    // the first of its hardware ids
    virtual StringW LocationPath() = 0;  // the first of its location paths
    virtual bool HasDeviceDescription() = 0;
    // The node's status bits and problem number; false when they cannot be read.
    virtual bool ReadStatus(uint32_t& status, uint32_t& problem) = 0;
};

class UsbSystem {
public:
    virtual ~UsbSystem() = default;
    // Device paths of the present host controllers whose device description can be read.
    virtual std::vector<StringW> HostControllerPaths() = 0;
    // Opens a controller or hub by its device path; null when it cannot be opened.
    virtual std::unique_ptr<UsbHubFile> OpenHub(const StringW& path) = 0;
    // Null when the list cannot be had.
    virtual std::unique_ptr<DeviceNodeList> ListDeviceNodes() = 0;
    virtual bool IsWindowsVersionAtLeast(uint32_t minor) = 0;
};

// The USB world of this process: the operating system's (SetupAPI, the configuration manager and
// the hub drivers). Lives until the process ends.
UsbSystem& ProcessUsbSystem();
