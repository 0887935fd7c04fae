// One point of the USB tree as the presence walk sees it: a host controller, a hub or a port.
//
// A node with a path (controller or hub) opens it on first need and keeps the handle; a port
// borrows the handle of the hub above it. Answers of the hub controls are asked once and kept for
// the node's life, which is one walk: the walk builds the nodes on its stack, so every handle is
// closed and every answer freed when the walk leaves the node.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/StringW.h"
#include "tracking/UsbSystem.h"

// The byte layout of the public USB hub interface that the checkers rely on.
static_assert(sizeof(USB_NODE_INFORMATION) == 76);
static_assert(offsetof(USB_NODE_INFORMATION, u.HubInformation.HubDescriptor.bNumberOfPorts) == 6);
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION_EX) == 35);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idVendor) == 12);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idProduct) == 14);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, Speed) == 23);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceIsHub) == 24);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, ConnectionStatus) == 31);
static_assert(sizeof(USB_PIPE_INFO) == 11);
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION_EX_V2) == 16);
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX_V2, Flags) == 12);
static_assert(sizeof(USB_ROOT_HUB_NAME) == 6 && sizeof(USB_NODE_CONNECTION_NAME) == 10);
static_assert(sizeof(USB_NODE_CONNECTION_DRIVERKEY_NAME) == 10);

// Link speeds as the checkers number them.
enum UsbSpeed : uint32_t { UsbSpeedFull = 1, UsbSpeedHigh = 2, UsbSpeedSuper = 3 };

class UsbNode {
public:
    // parent and system are not owned and outlive the node. index is the port number on the
    // parent hub (1-based), 0 for a controller or a hub reached by name; path is the device path
    // of a controller or hub, empty for a port.
    UsbNode(UsbSystem& system, const UsbNode* parent, uint32_t index, StringW path = StringW());
    UsbNode(const UsbNode&) = delete;
    UsbNode& operator=(const UsbNode&) = delete;

    const UsbNode* const parent;
    const uint32_t index;
    const StringW path;

    // The answers of the hub controls, asked on first use; null when the query failed or the
    // answer was shorter than the record. The node information is the hub's own (of the hub the
    // node is, or of the hub above a port); the connection information describes the node's link
    // on the hub above it.
    const USB_NODE_INFORMATION* NodeInformation() const;
    const USB_NODE_CONNECTION_INFORMATION_EX* ConnectionInformation() const;
    const USB_NODE_CONNECTION_INFORMATION_EX_V2* ConnectionInformationV2() const;

    // Names, empty when they cannot be read: the root hub's name asked of a controller node; the
    // downstream hub's name and the device's driver key asked of a port node.
    StringW RootHubName() const;
    StringW ConnectionName() const;
    StringW DriverKeyName() const;

    // The slowest or fastest link speed from this node up towards the controller; a link at
    // SuperSpeed ends the climb. Empty when the node's own speed cannot be found.
    std::optional<uint32_t> SlowestSpeedOnPath() const;
    std::optional<uint32_t> FastestSpeedOnPath() const;

    // The node's place as the device manager writes the end of a location path: "USB(2)#USB(3)"
    // for port 3 of a hub on port 2 of a root hub. Empty for a node without connection information.
    StringW LocationText() const;

private:
    struct Answer {
        bool asked = false;
        std::vector<uint8_t> bytes;  // empty when the query failed
    };
    struct OwnSpeed {
        uint32_t speed;
        bool superSpeed;  // operates at SuperSpeed or faster: the whole path does
    };

    // The hub this node is, or for a port the hub it sits on; null when none can be opened.
    UsbHubFile* HubHandle() const;
    // The hub that has this node's port (the one above); null for a controller or a root hub.
    UsbHubFile* PortHub() const;
    std::vector<uint8_t> QueryConnectionInformation() const;
    std::vector<uint8_t> QueryConnectionInformationV2() const;
    std::vector<uint8_t> QueryNodeInformation() const;
    std::optional<OwnSpeed> Speed() const;
    std::optional<uint32_t> SpeedOnPath(bool slowest) const;

    UsbSystem& system_;
    mutable bool openTried_ = false;
    mutable std::unique_ptr<UsbHubFile> handle_;
    mutable Answer nodeInformation_;
    mutable Answer connectionInformation_;
    mutable Answer connectionInformationV2_;
};
