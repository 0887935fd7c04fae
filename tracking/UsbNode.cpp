#include "tracking/UsbNode.h"

#include <usbspec.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A device has at most 30 endpoints besides the default one; a larger count is not believed.
constexpr uint32_t kMaxOpenPipes = 32;
// Device names and driver keys are short; a longer answer is not believed.
constexpr uint32_t kMaxNameBytes = 0x10000;
constexpr uint32_t kProtocolsUsb11Usb20Usb30 = 0x7;
constexpr uint32_t kOperatingAtSuperSpeedOrHigher = 0x1;

void PutU32(std::vector<uint8_t>& buffer, size_t offset, uint32_t value) {
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

uint32_t GetU32(const std::vector<uint8_t>& buffer, size_t offset) {
    uint32_t value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

// Sends buffer as it is and takes the answer in its place: the number of bytes written. An answer
// shorter than required counts as a failure, so no field beyond what the driver wrote is read.
std::optional<uint32_t> Ask(UsbHubFile& hub, uint32_t code, std::vector<uint8_t>& buffer, size_t required) {
    const auto size = static_cast<uint32_t>(buffer.size());
    uint32_t returned = 0;
    if (!hub.Control(code, buffer.data(), size, buffer.data(), size, returned) || returned < required ||
        returned > size)
        return std::nullopt;
    return returned;
}

// The controls that answer with a name in a record of their own: [connection index,] the record's
// full length in bytes, then the name. Asked first with room for one character to learn the
// length, then with that length.
StringW QueryName(UsbHubFile* hub, uint32_t code, std::optional<uint32_t> connectionIndex) {
    if (!hub)
        return StringW();
    const size_t header = connectionIndex ? 8 : 4;
    std::vector<uint8_t> buffer(header + sizeof(wchar_t), 0);
    if (connectionIndex)
        PutU32(buffer, 0, *connectionIndex);
    if (!Ask(*hub, code, buffer, header))
        return StringW();
    const uint32_t fullLength = GetU32(buffer, header - 4);
    if (fullLength <= header || fullLength > kMaxNameBytes)
        return StringW();

    buffer.assign(fullLength, 0);
    if (connectionIndex)
        PutU32(buffer, 0, *connectionIndex);
    const auto returned = Ask(*hub, code, buffer, header);
    if (!returned)
        return StringW();
    // The name ends at its NUL or at the end of what was written, whichever comes first.
    const size_t maxChars = (*returned - header) / sizeof(wchar_t);
    std::vector<wchar_t> name(maxChars);
    std::memcpy(name.data(), buffer.data() + header, maxChars * sizeof(wchar_t));
    const size_t chars = std::find(name.begin(), name.end(), L'\0') - name.begin();
    StringW text;
    text.Assign(name.data(), static_cast<unsigned>(chars));
    return text;
}

}  // namespace

UsbNode::UsbNode(UsbSystem& system, const UsbNode* parent, uint32_t index, StringW path)
    : parent(parent), index(index), path(std::move(path)), system_(system) {}

UsbHubFile* UsbNode::HubHandle() const {
    if (path.length) {
        if (!openTried_) {
            openTried_ = true;
            handle_ = system_.OpenHub(path);
        }
        return handle_.get();
    }
    if (index == 0 || !parent)
        return nullptr;
    return parent->HubHandle();
}

// A port's link is a property of the hub that has the port. For a hub reached through a port, its
// own handle would answer about its own port of the same number, not about its link.
UsbHubFile* UsbNode::PortHub() const {
    return index != 0 && parent ? parent->HubHandle() : nullptr;
}

std::vector<uint8_t> UsbNode::QueryNodeInformation() const {
    UsbHubFile* hub = HubHandle();
    std::vector<uint8_t> buffer(sizeof(USB_NODE_INFORMATION), 0);
    if (!hub || !Ask(*hub, IOCTL_USB_GET_NODE_INFORMATION, buffer, buffer.size()))
        return {};
    return buffer;
}

std::vector<uint8_t> UsbNode::QueryConnectionInformation() const {
    UsbHubFile* hub = PortHub();
    constexpr size_t kFixedSize = sizeof(USB_NODE_CONNECTION_INFORMATION_EX);
    std::vector<uint8_t> buffer(kFixedSize, 0);
    PutU32(buffer, 0, index);
    if (!hub || !Ask(*hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer, kFixedSize))
        return {};
    // Ask again with room for the open pipes, as the answer announces them.
    const uint32_t pipes =
        reinterpret_cast<const USB_NODE_CONNECTION_INFORMATION_EX*>(buffer.data())->NumberOfOpenPipes;
    if (pipes == 0 || pipes > kMaxOpenPipes)
        return buffer;
    buffer.assign(kFixedSize + pipes * sizeof(USB_PIPE_INFO), 0);
    PutU32(buffer, 0, index);
    if (!Ask(*hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer, kFixedSize))
        return {};
    return buffer;
}

std::vector<uint8_t> UsbNode::QueryConnectionInformationV2() const {
    UsbHubFile* hub = PortHub();
    std::vector<uint8_t> buffer(sizeof(USB_NODE_CONNECTION_INFORMATION_EX_V2), 0);
    PutU32(buffer, offsetof(USB_NODE_CONNECTION_INFORMATION_EX_V2, ConnectionIndex), index);
    PutU32(buffer, offsetof(USB_NODE_CONNECTION_INFORMATION_EX_V2, Length), static_cast<uint32_t>(buffer.size()));
    PutU32(buffer, offsetof(USB_NODE_CONNECTION_INFORMATION_EX_V2, SupportedUsbProtocols), kProtocolsUsb11Usb20Usb30);
    if (!hub || !Ask(*hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2, buffer, buffer.size()))
        return {};
    return buffer;
}

namespace {

template <typename Record, typename Answer, typename Query>
const Record* Cached(Answer& answer, Query query) {
    if (!answer.asked) {
        answer.asked = true;
        answer.bytes = query();
    }
    return answer.bytes.empty() ? nullptr : reinterpret_cast<const Record*>(answer.bytes.data());
}

}  // namespace

const USB_NODE_INFORMATION* UsbNode::NodeInformation() const {
    return Cached<USB_NODE_INFORMATION>(nodeInformation_, [this] { return QueryNodeInformation(); });
}

const USB_NODE_CONNECTION_INFORMATION_EX* UsbNode::ConnectionInformation() const {
    return Cached<USB_NODE_CONNECTION_INFORMATION_EX>(connectionInformation_,
                                                      [this] { return QueryConnectionInformation(); });
}

const USB_NODE_CONNECTION_INFORMATION_EX_V2* UsbNode::ConnectionInformationV2() const {
    return Cached<USB_NODE_CONNECTION_INFORMATION_EX_V2>(connectionInformationV2_,
                                                         [this] { return QueryConnectionInformationV2(); });
}

StringW UsbNode::RootHubName() const {
    return QueryName(HubHandle(), IOCTL_USB_GET_ROOT_HUB_NAME, std::nullopt);
}

StringW UsbNode::ConnectionName() const {
    return QueryName(PortHub(), IOCTL_USB_GET_NODE_CONNECTION_NAME, index);
}

StringW UsbNode::DriverKeyName() const {
    return QueryName(PortHub(), IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, index);
}

std::optional<UsbNode::OwnSpeed> UsbNode::Speed() const {
    if (const auto* v2 = ConnectionInformationV2(); v2 && (v2->Flags.ul & kOperatingAtSuperSpeedOrHigher))
        return OwnSpeed{UsbSpeedSuper, true};
    if (const auto* connection = ConnectionInformation()) {
        switch (connection->Speed) {
        case UsbLowSpeed:
        case UsbFullSpeed: return OwnSpeed{UsbSpeedFull, false};
        case UsbHighSpeed: return OwnSpeed{UsbSpeedHigh, false};
        case UsbSuperSpeed: return OwnSpeed{UsbSpeedSuper, false};
        default: return std::nullopt;
        }
    }
    if (const auto* node = NodeInformation()) {
        switch (node->u.HubInformation.HubDescriptor.bDescriptorType) {
        case USB_20_HUB_DESCRIPTOR_TYPE: return OwnSpeed{UsbSpeedHigh, false};
        case USB_30_HUB_DESCRIPTOR_TYPE: return OwnSpeed{UsbSpeedSuper, false};
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> UsbNode::SpeedOnPath(bool slowest) const {
    const auto own = Speed();
    if (!own)
        return std::nullopt;
    uint32_t speed = own->speed;
    if (parent && !own->superSpeed) {
        if (const auto above = parent->SpeedOnPath(slowest))
            speed = slowest ? std::min(speed, *above) : std::max(speed, *above);
    }
    return speed;
}

std::optional<uint32_t> UsbNode::SlowestSpeedOnPath() const {
    return SpeedOnPath(true);
}

std::optional<uint32_t> UsbNode::FastestSpeedOnPath() const {
    return SpeedOnPath(false);
}

StringW UsbNode::LocationText() const {
    if (!ConnectionInformation())
        return StringW();
    StringW text = parent ? parent->LocationText() : StringW();
    if (text.length)
        text += L'#';
    text += StringW(L"USB(%d)", static_cast<int>(index));
    return text;
}
