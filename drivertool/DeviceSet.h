// Every device of every setup class, present or not, as one device information set that is
// destroyed with its owner. Property reads use fixed buffers of the sizes the tool has always
// used; a value that does not fit counts as unreadable, never as a cut-off text.
#pragma once

#include "drivertool/DeviceApi.h"

#include <optional>
#include <string>

class DeviceSet {
public:
    explicit DeviceSet(DeviceApi& api);
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    ~DeviceSet();

    bool IsValid() const { return set_ != INVALID_HANDLE_VALUE; }

    // Visits the devices by index from 0 until the enumeration fails. The visitor may enumerate
    // the set again itself.
    template <typename Visitor>
    void ForEach(Visitor visit) {
        for (DWORD index = 0;; ++index) {
            SP_DEVINFO_DATA device{};
            device.cbSize = sizeof(device);
            if (!api_.EnumDeviceInfo(set_, index, &device))
                return;
            visit(device);
        }
    }

    // The first of the device's hardware ids.
    std::optional<std::wstring> FirstHardwareId(SP_DEVINFO_DATA& device);
    // A string property read into a buffer of bufferBytes; nothing when it cannot be read or is empty.
    std::optional<std::wstring> StringProperty(SP_DEVINFO_DATA& device, const DEVPROPKEY& key, DWORD bufferBytes);
    // Sets the class-install parameters and, when they were taken, calls the class installer.
    void CallClassInstaller(SP_DEVINFO_DATA& device, SP_CLASSINSTALL_HEADER& params, DWORD paramsSize);

private:
    DeviceApi& api_;
    HDEVINFO set_;
};
