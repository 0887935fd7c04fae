/*
 * Finds a tracker on the USB bus and reduces what it sees to one presence state. GetPresenceState
 * clears the result fields, then walks from each host controller through its root hub and nested
 * hubs, handing occupied ports to the CheckPort of the device family. CheckPort recognises the
 * device by vendor and product id, calls ReadDeviceNode for what Windows knows about it and judges
 * the link speed. These steps share their results through member fields, and GetPresenceState
 * applies the device node's findings last. When several devices match, the one visited last
 * decides.
 */
#include "tracking/HWHelper.h"

#include <cwchar>
#include <iterator>

namespace {

constexpr uint16_t kCameraVendor = 0x1409;
constexpr uint16_t kCameraBootingProduct = 0x1000;
constexpr uint16_t kCameraReadyProduct = 0xC007;
constexpr uint16_t kSolaVendor = 0x7C5E;
constexpr uint16_t kSolaBootingProducts[] = {0x2000, 0x2001};
constexpr uint16_t kSolaReadyProduct = 0x2004;

constexpr uint32_t kProblemDisabled = 22;       // CM_PROB_DISABLED
constexpr uint32_t kProblemFailedInstall = 28;  // CM_PROB_FAILED_INSTALL
constexpr uint32_t kWindows8Minor = 2;

// USB allows five hubs between a root hub and a device; anything deeper is a broken answer, and
// the walk must not recurse on it without end.
constexpr int kMaxHubDepth = 8;

bool EqualsNoCase(const StringW& a, const StringW& b) {
    return CompareStringOrdinal(a.CStr(), static_cast<int>(a.length), b.CStr(), static_cast<int>(b.length), TRUE) ==
           CSTR_EQUAL;
}

// The length checks reject an upper-casing that changed the size of either text. Without them, a
// part that came back empty would be found in any text.
bool ContainsNoCase(const StringW& text, const StringW& part) {
    const StringW upperText = text.ToUpper();
    const StringW upperPart = part.ToUpper();
    return upperText.length == text.length && upperPart.length == part.length &&
           std::wcsstr(upperText.CStr(), upperPart.CStr()) != nullptr;
}

// Whether a location path ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)") ends with the
// location text ("USB(2)#USB(3)").
bool LocationPathEndsWith(const StringW& locationPath, const StringW& location) {
    // The length test must come first, because the subtraction below would otherwise point outside
    // the path. Unlike the other two helpers, this comparison is case-sensitive.
    return locationPath.length >= location.length &&
           std::wcscmp(locationPath.CStr() + (locationPath.length - location.length), location.CStr()) == 0;
}

}  // namespace

StringW HWHelper::PresenceStateText(HWPresenceState state) {
    // Indexed by the numeric value of the state, so the order here must follow the enum's values.
    static const wchar_t* const kTexts[] = {L"UNKNOWN",          L"BOOTING", L"INSTALLING", L"INSTALLFAILED",
                                            L"UNSUPPORTED_PORT", L"READY",   L"DISABLED"};
    const auto value = static_cast<int32_t>(state);
    if (value < 0 || value >= static_cast<int32_t>(std::size(kTexts)))
        return StringW(L"UNKNOWN");
    return StringW(kTexts[value]);
}

HWPresenceState HWHelper::GetPresenceState() {
    // Presence stays unknown when the walk recognises no device.
    presence = PresenceUnknown;
    devNodeStatus = 0;
    devNodeProblem = 0;
    hasDeviceDescription = false;

    WalkControllers();

    // Codes 22 and 28 replace any presence, even an unsupported port. Other problems only turn a
    // ready device into a failed install, so a booting device with problem 10 stays booting.
    if (devNodeProblem == kProblemDisabled)
        presence = PresenceDisabled;
    else if (devNodeProblem == kProblemFailedInstall)
        presence = PresenceInstallFailed;
    else if (devNodeProblem != 0 && presence == PresenceReady)
        presence = PresenceInstallFailed;

    // Also covers a device whose node was not found, since ReadDeviceNode then leaves the flag
    // false. A problem handled above has already changed the state and is not overwritten here.
    if ((presence == PresenceReady || presence == PresenceBooting) && !hasDeviceDescription)
        presence = PresenceInstalling;
    return presence;
}

void HWHelper::WalkControllers() {
    for (const StringW& controllerPath : system_.HostControllerPaths()) {
        const UsbNode controller(system_, nullptr, 0, controllerPath);
        const StringW rootHubName = controller.RootHubName();
        if (rootHubName.length == 0)
            continue;
        // The child is given its parent's address; the parent stays on the stack until the whole
        // walk below it has returned.
        const UsbNode rootHub(system_, &controller, 0, StringW(L"\\\\.\\") + rootHubName);
        WalkHub(rootHub, 0);
    }
}

void HWHelper::WalkHub(const UsbNode& hub, int depth) {
    // The root hub has depth 0, so hubs down to depth 8 are still read.
    if (depth > kMaxHubDepth)
        return;
    const USB_NODE_INFORMATION* node = hub.NodeInformation();
    if (!node)
        return;
    const uint32_t portCount = node->u.HubInformation.HubDescriptor.bNumberOfPorts;
    // USB numbers hub ports from 1, so the last port equals the count.
    for (uint32_t p = 1; p <= portCount; ++p) {
        const UsbNode port(system_, &hub, p);
        const USB_NODE_CONNECTION_INFORMATION_EX* connection = port.ConnectionInformation();
        if (!connection || connection->ConnectionStatus == NoDeviceConnected)
            continue;
        if (connection->ConnectionStatus == DeviceConnected && connection->DeviceIsHub) {
            const StringW hubName = port.ConnectionName();
            if (hubName.length == 0)
                continue;
            const UsbNode downstream(system_, &hub, p, StringW(L"\\\\.\\") + hubName);
            WalkHub(downstream, depth + 1);
        }
        // A hub reaches this too, after everything below it has been checked.
        CheckPort(port);
    }
}

void HWHelper::ReadDeviceNode(const UsbNode& port) {
    // Each recognised device is judged by its own node: what an earlier device's node said must
    // not stand for a later device whose node cannot be found.
    devNodeStatus = 0;
    devNodeProblem = 0;
    hasDeviceDescription = false;

    const USB_NODE_CONNECTION_INFORMATION_EX* connection = port.ConnectionInformation();
    if (!connection)
        return;
    // Vendor 0x1409 with product 0xC007 gives "VID_1409&PID_c007"; the hex letters are lower case,
    // so the search must ignore case.
    const StringW idText(L"VID_%04x&PID_%04x", static_cast<unsigned>(connection->DeviceDescriptor.idVendor),
                         static_cast<unsigned>(connection->DeviceDescriptor.idProduct));
    const StringW driverKey = port.DriverKeyName();
    const StringW location = port.LocationText();

    auto nodes = system_.ListDeviceNodes();
    if (!nodes)
        return;
    while (nodes->Next()) {
        // The driver key is preferred. Without one, the ids alone could not tell two identical
        // devices apart, so the port's location must fit as well.
        const bool matches = driverKey.length ? EqualsNoCase(nodes->Driver(), driverKey)
                                              : ContainsNoCase(nodes->HardwareId(), idText) &&
                                                    LocationPathEndsWith(nodes->LocationPath(), location);
        if (!matches)
            continue;
        hasDeviceDescription = nodes->HasDeviceDescription();
        uint32_t status = 0;
        uint32_t problem = 0;
        // If the status cannot be read, the problem stays 0 and GetPresenceState treats the device
        // as having none.
        if (nodes->ReadStatus(status, problem)) {
            devNodeStatus = status;
            devNodeProblem = problem;
        }
        return;
    }
}

void HWCameraHelper::CheckPort(const UsbNode& port) {
    const USB_NODE_CONNECTION_INFORMATION_EX* connection = port.ConnectionInformation();
    if (!connection || connection->DeviceDescriptor.idVendor != kCameraVendor)
        return;
    const uint16_t product = connection->DeviceDescriptor.idProduct;
    if (product == kCameraBootingProduct)
        presence = PresenceBooting;
    else if (product == kCameraReadyProduct)
        presence = PresenceReady;
    else
        return;
    ReadDeviceNode(port);

    // One link below high speed anywhere on the path is enough, and this replaces booting as well
    // as ready. An unknown speed leaves the presence alone.
    if (const auto slowest = port.SlowestSpeedOnPath(); slowest && *slowest < UsbSpeedHigh)
        presence = PresenceUnsupportedPort;
    // Before Windows 8 the camera family is not supported on a SuperSpeed port or behind a SuperSpeed hub.
    if (system_.IsWindowsVersionAtLeast(kWindows8Minor))
        return;
    if (const auto fastest = port.FastestSpeedOnPath(); fastest && *fastest > UsbSpeedHigh)
        presence = PresenceUnsupportedPort;
}

void HWSolaHelper::CheckPort(const UsbNode& port) {
    const USB_NODE_CONNECTION_INFORMATION_EX* connection = port.ConnectionInformation();
    if (!connection || connection->DeviceDescriptor.idVendor != kSolaVendor)
        return;
    const uint16_t product = connection->DeviceDescriptor.idProduct;
    for (uint16_t booting : kSolaBootingProducts) {
        if (product == booting) {
            // Only a ready device's link is judged.
            presence = PresenceBooting;
            ReadDeviceNode(port);
            return;
        }
    }
    if (product != kSolaReadyProduct)
        return;
    presence = PresenceReady;
    ReadDeviceNode(port);
    // Every link must reach SuperSpeed, so a ready device behind a high-speed hub counts as being
    // on an unsupported port.
    if (const auto slowest = port.SlowestSpeedOnPath(); slowest && *slowest < UsbSpeedSuper)
        presence = PresenceUnsupportedPort;
}
