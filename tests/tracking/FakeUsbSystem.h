// An in-memory USB world for the presence checkers: host controllers, hubs and devices that answer
// the hub controls with the byte records of the real hub driver, a device manager list, and a
// Windows version. It counts the hub files it opens, so a test sees any that stay open.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tracking/UsbSystem.h"

namespace usbtest {

// What a port reports about the device plugged into it.
struct FakeDevice {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint8_t speed = UsbHighSpeed;  // the connection information's speed byte
    bool superSpeed = false;       // the V2 flag "operating at SuperSpeed or higher"
    USB_CONNECTION_STATUS status = DeviceConnected;
    std::wstring driverKey;  // empty: the driver key cannot be read
    std::wstring hubName;    // not empty: the device is a hub of that name
    uint32_t openPipes = 0;
};

// The ports map holds the occupied ports alone. A port number from 1 to portCount without an entry
// answers as an empty port; a number outside that range makes the control fail.
struct FakeHub {
    uint8_t descriptorType = 0x29;  // 0x29 USB 2 hub, 0x2A USB 3 hub
    uint8_t portCount = 4;
    std::map<uint32_t, FakeDevice> ports;
};

struct FakeDeviceNode {
    std::wstring driver;
    std::wstring hardwareId;
    std::wstring locationPath;
    bool hasDescription = true;
    uint32_t problem = 0;
    uint32_t status = 0x0180200A;  // started, driver loaded, enumerated
};

// A broken answer to one kind of control, wherever it is asked.
struct FakeFault {
    // Compared with the code of the control being answered, so 0, which is none of the codes
    // handled here, means no fault.
    uint32_t code = 0;
    uint32_t shortAnswer = 0;  // not 0: the answer claims only this many bytes (the rest is written anyway)
    uint32_t nameLength = 0;   // not 0: a name record announces this full length
};

// A test fills the public fields, then hands the object to a checker. OpenHub turns a path into a
// File, whose Control builds the byte record in Answer and then applies the buffer size and the
// fault. Files and node lists refer back to this object's fields, so it must outlive them.
class FakeUsbSystem : public UsbSystem {
public:
    struct Controller {
        std::wstring path;
        std::wstring rootHubName;  // empty: the root hub's name cannot be read
    };

    // An open controller file keeps a pointer into this vector, so no controller may be added
    // while one is open.
    std::vector<Controller> controllers;
    // A std::map leaves its elements in place when others are added. The hub references returned
    // by AddController and AddHub and the pointers in open files rely on that.
    std::map<std::wstring, FakeHub> hubs;  // by name, without "\\.\"
    std::vector<FakeDeviceNode> deviceNodes;
    uint32_t windowsMajor = 10;
    uint32_t windowsMinor = 0;
    bool v2Supported = true;  // Windows 7 lacks the V2 connection query
    FakeFault fault;

    int openFiles = 0;
    int opens = 0;

    // A controller with a root hub of the given type and port count; returns the root hub.
    FakeHub& AddController(const std::wstring& rootHubName, uint8_t descriptorType = 0x29, uint8_t portCount = 4) {
        controllers.push_back({L"\\\\?\\pci#ven_8086&dev_1e31#" + rootHubName, rootHubName});
        FakeHub& hub = hubs[rootHubName];
        hub.descriptorType = descriptorType;
        hub.portCount = portCount;
        return hub;
    }
    // A hub device at a port of parent; returns the new hub.
    FakeHub& AddHub(FakeHub& parent, uint32_t port, const std::wstring& name, uint8_t linkSpeed,
                    bool superSpeed = false, uint8_t portCount = 4) {
        // The hub exists twice: as a device on the parent's port and as an entry in hubs, joined
        // by its name. A walker reads the name from the port and opens the entry with it.
        FakeDevice device;
        device.vendor = 0x05E3;
        device.product = 0x0610;
        device.speed = linkSpeed;
        device.superSpeed = superSpeed;
        device.hubName = name;
        parent.ports[port] = device;
        FakeHub& hub = hubs[name];
        hub.descriptorType = superSpeed ? 0x2A : 0x29;
        hub.portCount = portCount;
        return hub;
    }
    void UseWindows7() {
        windowsMajor = 6;
        windowsMinor = 1;
        v2Supported = false;
    }

    std::vector<StringW> HostControllerPaths() override {
        std::vector<StringW> paths;
        for (const Controller& controller : controllers)
            paths.emplace_back(controller.path.c_str());
        return paths;
    }

    std::unique_ptr<UsbHubFile> OpenHub(const StringW& path) override {
        const std::wstring text = path.CStr();
        for (const Controller& controller : controllers) {
            if (controller.path == text)
                return std::make_unique<File>(*this, &controller, nullptr);
        }
        // Hub names are opened as \\.\NAME, so the prefix goes before the lookup: \\.\HUB1 finds
        // the entry HUB1. A text shorter than the prefix compares as different and returns here,
        // which keeps the substr below in range.
        const std::wstring prefix = L"\\\\.\\";
        if (text.compare(0, prefix.size(), prefix) != 0)
            return nullptr;
        const auto hub = hubs.find(text.substr(prefix.size()));
        if (hub == hubs.end())
            return nullptr;
        return std::make_unique<File>(*this, nullptr, &hub->second);
    }

    std::unique_ptr<DeviceNodeList> ListDeviceNodes() override { return std::make_unique<NodeList>(deviceNodes); }

    bool IsWindowsVersionAtLeast(uint32_t minor) override {
        // The argument is a minor version of Windows 6. Version 10.0 passes for any value, while
        // 6.1 passes for 1 and fails for 2.
        return windowsMajor > 6 || (windowsMajor == 6 && windowsMinor >= minor);
    }

private:
    class File : public UsbHubFile {
    public:
        File(FakeUsbSystem& system, const Controller* controller, const FakeHub* hub)
            : system_(system), controller_(controller), hub_(hub) {
            ++system_.openFiles;
            ++system_.opens;
        }
        ~File() override { --system_.openFiles; }

        bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                     uint32_t& returned) override {
            std::vector<uint8_t> request(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inSize);
            std::vector<uint8_t> answer;
            if (!Answer(code, request, outSize, answer))
                return false;
            const FakeFault& fault = system_.fault;
            // A record that does not fit fails, as the hub driver's fixed records do; names are cut.
            const bool isName = code == IOCTL_USB_GET_ROOT_HUB_NAME || code == IOCTL_USB_GET_NODE_CONNECTION_NAME ||
                                code == IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME;
            // The connection information is exempt because its pipe list has no fixed length.
            // Answer has already cut it to the caller's buffer, though not below the fixed part,
            // and the copy below cuts the rest.
            if (!isName && answer.size() > outSize && code != IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX)
                return false;
            const uint32_t written = std::min<uint32_t>(outSize, static_cast<uint32_t>(answer.size()));
            std::memcpy(out, answer.data(), written);
            // The fault can shrink the claimed size but not raise it: with 12 bytes written, a
            // shortAnswer of 4 claims 4 and one of 40 still claims 12.
            returned = fault.code == code && fault.shortAnswer ? std::min(written, fault.shortAnswer) : written;
            return true;
        }

    private:
        static void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
            std::memcpy(bytes.data() + offset, &value, sizeof value);
        }
        static uint32_t Get32(const std::vector<uint8_t>& bytes, size_t offset) {
            uint32_t value = 0;
            // A request too short for the field reads as 0. For the port index this leads to a
            // failed control, since ports start at 1.
            if (bytes.size() >= offset + 4)
                std::memcpy(&value, bytes.data() + offset, sizeof value);
            return value;
        }
        // [connection index,] full length, name with its NUL.
        std::vector<uint8_t> NameRecord(uint32_t code, const std::wstring& name, bool withIndex, uint32_t index) const {
            // The length field sits right before the name in both layouts, at offset 4 or 0, hence
            // header - 4 below. On Windows, with two bytes a character, "HUB1" gives 8 + 5 * 2 =
            // 18 bytes with an index and 14 without.
            const size_t header = withIndex ? 8 : 4;
            std::vector<uint8_t> record(header + (name.size() + 1) * sizeof(wchar_t), 0);
            if (withIndex)
                Put32(record, 0, index);
            const FakeFault& fault = system_.fault;
            const bool announceOther = fault.code == code && fault.nameLength;
            // The announced length is that of the full record even if Control cuts the copy, so a
            // caller can learn the size it needs from a first short call.
            Put32(record, header - 4, announceOther ? fault.nameLength : static_cast<uint32_t>(record.size()));
            std::memcpy(record.data() + header, name.c_str(), name.size() * sizeof(wchar_t));
            return record;
        }

        const FakeDevice* Port(const std::vector<uint8_t>& request, uint32_t& index) const {
            index = Get32(request, 0);
            if (!hub_ || index == 0 || index > hub_->portCount)
                return nullptr;
            // One shared empty port serves the unoccupied numbers. Its status has to be
            // overridden, since a FakeDevice counts as connected by default.
            static const FakeDevice kEmpty = [] {
                FakeDevice empty;
                empty.status = NoDeviceConnected;
                empty.speed = UsbLowSpeed;
                return empty;
            }();
            const auto port = hub_->ports.find(index);
            return port == hub_->ports.end() ? &kEmpty : &port->second;
        }

        // The full answer, or of a long one as much as fits into outSize.
        bool Answer(uint32_t code, const std::vector<uint8_t>& request, uint32_t outSize,
                    std::vector<uint8_t>& answer) const {
            uint32_t index = 0;
            // A controller file answers one control, the root hub's name. Returning here also
            // means that hub_ is set in the switch below.
            if (controller_) {
                if (code != IOCTL_USB_GET_ROOT_HUB_NAME || controller_->rootHubName.empty())
                    return false;
                answer = NameRecord(code, controller_->rootHubName, false, 0);
                return true;
            }
            switch (code) {
            case IOCTL_USB_GET_NODE_INFORMATION: {
                USB_NODE_INFORMATION node = {};
                node.NodeType = UsbHub;
                node.u.HubInformation.HubDescriptor.bDescriptorType = hub_->descriptorType;
                node.u.HubInformation.HubDescriptor.bNumberOfPorts = hub_->portCount;
                answer.assign(reinterpret_cast<uint8_t*>(&node), reinterpret_cast<uint8_t*>(&node) + sizeof node);
                return true;
            }
            case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX: {
                const FakeDevice* device = Port(request, index);
                if (!device)
                    return false;
                USB_NODE_CONNECTION_INFORMATION_EX info = {};
                info.ConnectionIndex = index;
                // An empty port is a successful answer with a zero descriptor; this control fails
                // just for a port number out of range.
                if (device->status != NoDeviceConnected) {
                    info.DeviceDescriptor.bLength = sizeof info.DeviceDescriptor;
                    info.DeviceDescriptor.idVendor = device->vendor;
                    info.DeviceDescriptor.idProduct = device->product;
                    info.DeviceIsHub = !device->hubName.empty();
                    info.NumberOfOpenPipes = device->openPipes;
                }
                info.Speed = device->speed;
                info.ConnectionStatus = device->status;
                answer.assign(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + sizeof info);
                // 64-bit arithmetic keeps a huge openPipes from wrapping to a small size. The
                // resize then stops at the caller's buffer, so such a count costs no matching
                // memory; the pipe entries are 0xEE filler and not real records.
                const uint64_t fullSize = sizeof info + uint64_t{info.NumberOfOpenPipes} * sizeof(USB_PIPE_INFO);
                answer.resize(
                    static_cast<size_t>(std::min<uint64_t>(fullSize, std::max<uint32_t>(outSize, sizeof info))), 0xEE);
                return true;
            }
            case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2: {
                const FakeDevice* device = Port(request, index);
                // The caller must fill in the record's length at offset 4 of the request; a
                // missing or wrong one makes the query fail.
                if (!device || !system_.v2Supported ||
                    Get32(request, 4) != sizeof(USB_NODE_CONNECTION_INFORMATION_EX_V2))
                    return false;
                USB_NODE_CONNECTION_INFORMATION_EX_V2 info = {};
                info.ConnectionIndex = index;
                info.Length = sizeof info;
                info.SupportedUsbProtocols.ul = Get32(request, 8);
                info.Flags.ul = device->superSpeed ? 0x3 : 0x0;
                answer.assign(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + sizeof info);
                return true;
            }
            case IOCTL_USB_GET_NODE_CONNECTION_NAME: {
                const FakeDevice* device = Port(request, index);
                if (!device)
                    return false;
                // A device that is no hub, or an empty port, has an empty hubName and still gets a
                // valid record, with a bare NUL as its name.
                answer = NameRecord(code, device->hubName, true, index);
                return true;
            }
            case IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME: {
                const FakeDevice* device = Port(request, index);
                if (!device || device->status == NoDeviceConnected || device->driverKey.empty())
                    return false;
                answer = NameRecord(code, device->driverKey, true, index);
                return true;
            }
            default: return false;
            }
        }

        FakeUsbSystem& system_;
        const Controller* controller_;
        const FakeHub* hub_;
    };

    class NodeList : public DeviceNodeList {
    public:
        explicit NodeList(const std::vector<FakeDeviceNode>& nodes) : nodes_(nodes) {}
        // The index next_ counts the nodes stepped onto, so Current reads nodes_[next_ - 1]. Next
        // must have returned true before a getter is called: at next_ 0 or past the end the index
        // is out of range.
        bool Next() override { return ++next_ <= nodes_.size(); }
        StringW Driver() override { return Current().driver.c_str(); }
        StringW HardwareId() override { return Current().hardwareId.c_str(); }
        StringW LocationPath() override { return Current().locationPath.c_str(); }
        bool HasDeviceDescription() override { return Current().hasDescription; }
        bool ReadStatus(uint32_t& status, uint32_t& problem) override {
            status = Current().status;
            problem = Current().problem;
            return true;
        }

    private:
        const FakeDeviceNode& Current() const { return nodes_[next_ - 1]; }
        const std::vector<FakeDeviceNode>& nodes_;
        size_t next_ = 0;
    };
};

}  // namespace usbtest
