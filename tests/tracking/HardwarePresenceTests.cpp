// The presence checkers on in-memory USB trees (classification, walk order, device-node lookup,
// location texts, answers not to be believed), and on the real system under Wine, which has no USB
// host controllers: no device, no crash.
#include <gtest/gtest.h>

#include <cwctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeUsbSystem.h"
#include "core/WindowsVersion.h"
#include "support/ChildProcess.h"
#include "tracking/HWHelper.h"

namespace {

using namespace usbtest;

// Builds USB trees in memory, runs a checker over them and compares the state it reports. A device
// sits on a hub's port, and its device node stands in a separate list. The two are joined by the
// driver key or, when the port has none, by hardware id and location, so the helpers below fill
// both sides from one FakeDevice. The table tests vary one tree by a parameter, and the walk tests
// set up several devices to pin the order. The last tests leave the fakes and use the process's
// own USB system, the registry and a child process.
constexpr uint16_t kCamera = 0x1409;
constexpr uint16_t kSola = 0x7C5E;
// The key Device gives to each device it makes. A tree with two devices of interest needs a second
// key, or one device's node would also answer for the other.
const std::wstring kDriverKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0007";
// Stands in front of the port texts in a node's location path. The text a UsbNode builds has no
// such prefix and starts at the first port below the root hub.
const std::wstring kRootLocation = L"PCIROOT(0)#PCI(1400)#USBROOT(0)#";

enum class Family { Camera, Sola };
// Described and NoDescription both put a node in the list and differ in its hasDescription.
// Missing adds no node at all.
enum class Node { Described, NoDescription, Missing };

// Example: vendor 0x7C5E with product 0x2004 gives USB\VID_7C5E&PID_2004&REV_0100. A 16-bit number
// has at most four hex digits, so the text is 30 characters long for any input and fits the buffer
// with its terminator.
std::wstring HardwareId(uint16_t vendor, uint16_t product) {
    wchar_t text[64];
    swprintf(text, 64, L"USB\\VID_%04X&PID_%04X&REV_0100", vendor, product);
    return text;
}

// The two speed arguments are separate answers of the port and need not agree. Some cases set
// superSpeed while speed stays at high speed, others the reverse. The defaults describe a plain
// USB 2 link.
FakeDevice Device(uint16_t vendor, uint16_t product, uint8_t speed = UsbHighSpeed, bool superSpeed = false) {
    FakeDevice device;
    device.vendor = vendor;
    device.product = product;
    device.speed = speed;
    device.superSpeed = superSpeed;
    device.driverKey = kDriverKey;
    return device;
}

// Copies the driver key and ids out of the device, so a test that changes the key must do so
// before this call. Location L"USB(2)" becomes PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2). A problem
// of 0 means the node has none.
FakeDeviceNode NodeFor(const FakeDevice& device, const std::wstring& location, uint32_t problem = 0) {
    FakeDeviceNode node;
    node.driver = device.driverKey;
    node.hardwareId = HardwareId(device.vendor, device.product);
    node.locationPath = kRootLocation + location;
    node.problem = problem;
    return node;
}

// One full check by a checker of the family over usb; every hub file it opened is closed again.
HWPresenceState Check(Family family, FakeUsbSystem& usb) {
    HWPresenceState result;
    if (family == Family::Camera) {
        HWCameraHelper helper(usb);
        result = helper.GetPresenceState();
        // The state is returned and also kept in the helper; the two must agree.
        EXPECT_EQ(helper.presence, result);
    } else {
        HWSolaHelper helper(usb);
        result = helper.GetPresenceState();
        EXPECT_EQ(helper.presence, result);
    }
    // Counted after the helper has been destroyed. EachCheckStartsAfreshAndOpensEachHubOnce makes
    // the stricter check while its helper is still alive.
    EXPECT_EQ(usb.openFiles, 0) << "hub files left open";
    return result;
}

// ---- Classification of one device ----

struct PresenceCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    Family family = Family::Sola;
    uint16_t vendor = 0;  // 0: the family's own
    uint16_t product = 0;
    uint8_t speed = UsbHighSpeed;  // of the device's own link
    bool superSpeed = false;       // the device operates at SuperSpeed
    // The cases use 0x29 for a USB 2 root hub and 0x2A for a USB 3 one.
    uint8_t rootHub = 0x29;        // the root hub's descriptor type
    int hubLink = -1;              // -1: on the root hub; otherwise behind a hub linked at this speed
    bool hubSuperSpeed = false;
    // Changes the verdict for the same tree: a camera on a 0x2A root is unsupported on Windows 7
    // and ready otherwise. The Sola cases for Windows 7 leave superSpeed off, so the link speeds
    // and the root hub must decide. Speed UsbSuperSpeed directly on a 0x2A root is ready, but
    // behind a hub linked at high speed it is an unsupported port.
    bool windows7 = false;
    Node node = Node::Described;
    // In the cases 22 gives PresenceDisabled whatever the device would be otherwise, even on an
    // unsupported port, and 28 gives PresenceInstallFailed for ready and booting devices. Another
    // code such as 10 turns only a ready device into PresenceInstallFailed; a booting device or an
    // unsupported port keeps its state.
    uint32_t problem = 0;
    HWPresenceState expected = PresenceUnknown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PresenceCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const PresenceCase& c, std::ostream* os) {
    *os << c.name;
}

class PresenceClassification : public testing::TestWithParam<PresenceCase> {};

// Puts the device on port 2 of the root hub, or on port 3 of a hub that itself sits on port 2.
// CameraBehindFullSpeedHub shows why the whole path counts: the camera's own link is high speed,
// but the hub above it is linked at full speed, so the port is unsupported.
TEST_P(PresenceClassification, ClassifiesTheDevice) {
    const PresenceCase& c = GetParam();
    FakeUsbSystem usb;
    if (c.windows7)
        usb.UseWindows7();
    FakeHub& root = usb.AddController(L"ROOT0", c.rootHub);
    FakeHub* parent = &root;
    uint32_t port = 2;
    std::wstring location = L"USB(2)";
    if (c.hubLink >= 0) {
        // The hub's own port 2 stays empty: its link must be read on the root hub, not on itself.
        parent = &usb.AddHub(root, 2, L"HUB1", static_cast<uint8_t>(c.hubLink), c.hubSuperSpeed);
        port = 3;
        location = L"USB(2)#USB(3)";
    }
    const uint16_t vendor = c.vendor ? c.vendor : (c.family == Family::Camera ? kCamera : kSola);
    const FakeDevice device = Device(vendor, c.product, c.speed, c.superSpeed);
    parent->ports[port] = device;
    if (c.node != Node::Missing) {
        // Made from the same device and location as the port, so the lookup can join them. Only
        // the description and the problem then vary between cases.
        FakeDeviceNode node = NodeFor(device, location, c.problem);
        node.hasDescription = c.node == Node::Described;
        usb.deviceNodes.push_back(node);
    }

    const HWPresenceState result = Check(c.family, usb);
    EXPECT_EQ(result, c.expected) << HWHelper::PresenceStateText(result).CStr();
}

// clang-format off
const PresenceCase kPresenceCases[] = {
    // The camera family: high speed at least; before Windows 8 no SuperSpeed on the path.
    {.name = "CameraReady", .family = Family::Camera, .product = 0xC007, .expected = PresenceReady},
    {.name = "CameraBooting", .family = Family::Camera, .product = 0x1000, .expected = PresenceBooting},
    {.name = "CameraAtFullSpeed", .family = Family::Camera, .product = 0xC007, .speed = UsbFullSpeed,
     .expected = PresenceUnsupportedPort},
    {.name = "CameraAtLowSpeed", .family = Family::Camera, .product = 0xC007, .speed = UsbLowSpeed,
     .expected = PresenceUnsupportedPort},
    {.name = "CameraBootingAtFullSpeed", .family = Family::Camera, .product = 0x1000, .speed = UsbFullSpeed,
     .expected = PresenceUnsupportedPort},
    {.name = "CameraOnUsb3PortWindows7", .family = Family::Camera, .product = 0xC007, .rootHub = 0x2A,
     .windows7 = true, .expected = PresenceUnsupportedPort},
    {.name = "CameraOnUsb3PortWindows10", .family = Family::Camera, .product = 0xC007, .rootHub = 0x2A,
     .expected = PresenceReady},
    {.name = "CameraBehindSuperSpeedHubWindows7", .family = Family::Camera, .product = 0xC007,
     .hubLink = UsbSuperSpeed, .windows7 = true, .expected = PresenceUnsupportedPort},
    {.name = "CameraBehindSuperSpeedHubWindows10", .family = Family::Camera, .product = 0xC007,
     .hubLink = UsbSuperSpeed, .hubSuperSpeed = true, .expected = PresenceReady},
    {.name = "CameraBehindUsb2Hub", .family = Family::Camera, .product = 0xC007, .hubLink = UsbHighSpeed,
     .windows7 = true, .expected = PresenceReady},
    {.name = "CameraBehindFullSpeedHub", .family = Family::Camera, .product = 0xC007, .hubLink = UsbFullSpeed,
     .expected = PresenceUnsupportedPort},
    {.name = "CameraOtherProduct", .family = Family::Camera, .product = 0xC008, .expected = PresenceUnknown},
    {.name = "CameraSeesNoSolaDevice", .family = Family::Camera, .vendor = kSola, .product = 0x2004,
     .superSpeed = true, .expected = PresenceUnknown},
    {.name = "CameraWithoutDescription", .family = Family::Camera, .product = 0xC007, .node = Node::NoDescription,
     .expected = PresenceInstalling},
    {.name = "CameraNodeMissing", .family = Family::Camera, .product = 0xC007, .node = Node::Missing,
     .expected = PresenceInstalling},

    // The maker's own devices: SuperSpeed on the whole path, judged only when ready.
    {.name = "SolaReadyAtSuperSpeed", .product = 0x2004, .speed = UsbSuperSpeed, .superSpeed = true,
     .expected = PresenceReady},
    {.name = "SolaReadyOnUsb2Port", .product = 0x2004, .expected = PresenceUnsupportedPort},
    {.name = "SolaSpeed3OnUsb3RootWindows7", .product = 0x2004, .speed = UsbSuperSpeed, .rootHub = 0x2A,
     .windows7 = true, .expected = PresenceReady},
    {.name = "SolaSpeed3BehindUsb2LinkWindows7", .product = 0x2004, .speed = UsbSuperSpeed, .rootHub = 0x2A,
     .hubLink = UsbHighSpeed, .windows7 = true, .expected = PresenceUnsupportedPort},
    {.name = "SolaSuperSpeedBehindSuperSpeedHub", .product = 0x2004, .speed = UsbSuperSpeed, .superSpeed = true,
     .hubLink = UsbSuperSpeed, .hubSuperSpeed = true, .expected = PresenceReady},
    {.name = "SolaBooting2000OnUsb2Port", .product = 0x2000, .expected = PresenceBooting},
    {.name = "SolaBooting2001AtFullSpeed", .product = 0x2001, .speed = UsbFullSpeed, .expected = PresenceBooting},
    {.name = "SolaOtherProduct", .product = 0x2002, .superSpeed = true, .expected = PresenceUnknown},
    {.name = "SolaSeesNoCamera", .vendor = kCamera, .product = 0xC007, .expected = PresenceUnknown},

    // The device node's state.
    {.name = "ReadyWithoutDescription", .product = 0x2004, .superSpeed = true, .node = Node::NoDescription,
     .expected = PresenceInstalling},
    {.name = "ReadyNodeMissing", .product = 0x2004, .superSpeed = true, .node = Node::Missing,
     .expected = PresenceInstalling},
    {.name = "ReadyDisabled", .product = 0x2004, .superSpeed = true, .problem = 22, .expected = PresenceDisabled},
    {.name = "ReadyFailedInstall", .product = 0x2004, .superSpeed = true, .problem = 28,
     .expected = PresenceInstallFailed},
    {.name = "ReadyOtherProblem", .product = 0x2004, .superSpeed = true, .problem = 10,
     .expected = PresenceInstallFailed},
    {.name = "BootingOtherProblem", .product = 0x2001, .problem = 10, .expected = PresenceBooting},
    {.name = "BootingOtherProblemWithoutDescription", .product = 0x2001, .node = Node::NoDescription, .problem = 10,
     .expected = PresenceInstalling},
    {.name = "BootingDisabled", .product = 0x2001, .problem = 22, .expected = PresenceDisabled},
    {.name = "BootingFailedInstall", .product = 0x2000, .problem = 28, .expected = PresenceInstallFailed},
    {.name = "UnsupportedPortOtherProblem", .product = 0x2004, .problem = 10, .expected = PresenceUnsupportedPort},
    {.name = "UnsupportedPortWithoutDescription", .product = 0x2004, .node = Node::NoDescription,
     .expected = PresenceUnsupportedPort},
    {.name = "UnsupportedPortDisabled", .product = 0x2004, .problem = 22, .expected = PresenceDisabled},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Devices, PresenceClassification, testing::ValuesIn(kPresenceCases),
                         [](const testing::TestParamInfo<PresenceCase>& info) { return info.param.name; });

// ---- Several devices: the one found last in the walk decides ----

TEST(PresenceWalk, TheDeviceFoundLaterDecides) {
    const FakeDevice ready = Device(kSola, 0x2004, UsbSuperSpeed, true);
    FakeDevice booting = Device(kSola, 0x2001);
    // Without a key of its own this device would share the ready device's key, and the node found
    // could be the wrong one.
    booting.driverKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0008";

    // Both orders are tried, because a checker that preferred one state over the other would still
    // pass one of them.
    struct Order {
        const FakeDevice* port1;
        const FakeDevice* port3;
        HWPresenceState expected;
    } const orders[] = {{&ready, &booting, PresenceBooting}, {&booting, &ready, PresenceReady}};
    for (const Order& order : orders) {
        FakeUsbSystem usb;
        FakeHub& root = usb.AddController(L"ROOT0");
        root.ports[1] = *order.port1;
        root.ports[3] = *order.port3;
        usb.deviceNodes = {NodeFor(*order.port1, L"USB(1)"), NodeFor(*order.port3, L"USB(3)")};
        EXPECT_EQ(Check(Family::Sola, usb), order.expected);
    }
}

// The walk expected is: port 1 of ROOT0, down into HUB1 and its booting camera, then port 2 of
// ROOT0 with the ready camera. Had the root's ports been finished before going down into the hub,
// the booting camera would come last and the first check would give PresenceBooting.
TEST(PresenceWalk, AHubIsWalkedBeforeTheNextPortAndControllersInOrder) {
    FakeUsbSystem usb;
    // The first controller's root hub cannot be named: it is skipped.
    usb.controllers.push_back({L"\\\\?\\pci#broken", L""});
    FakeHub& first = usb.AddController(L"ROOT0");
    FakeHub& hub = usb.AddHub(first, 1, L"HUB1", UsbHighSpeed);
    FakeDevice behindHub = Device(kCamera, 0x1000);
    behindHub.driverKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0001";
    hub.ports[2] = behindHub;
    const FakeDevice onRoot = Device(kCamera, 0xC007);
    // The reference to the first hub is used again after another hub was added, so FakeUsbSystem
    // must keep its hubs in place as the tree grows.
    first.ports[2] = onRoot;
    usb.deviceNodes = {NodeFor(behindHub, L"USB(1)#USB(2)"), NodeFor(onRoot, L"USB(2)")};
    EXPECT_EQ(Check(Family::Camera, usb), PresenceReady);

    // A booting device on a second controller comes last.
    FakeHub& second = usb.AddController(L"ROOT1");
    FakeDevice onSecond = Device(kCamera, 0x1000);
    onSecond.driverKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0002";
    second.ports[4] = onSecond;
    usb.deviceNodes.push_back(NodeFor(onSecond, L"USB(4)"));
    // The ready camera is still in the tree, but the second controller is walked after the first,
    // so its booting camera now decides.
    EXPECT_EQ(Check(Family::Camera, usb), PresenceBooting);
}

// An earlier device's node must not speak for a later device whose node is not found.
TEST(PresenceWalk, TheLaterDeviceIsJudgedByItsOwnNode) {
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    // Like the later device this one is ready by itself; only the problem 22 on its node makes it
    // disabled.
    const FakeDevice disabled = Device(kSola, 0x2004, UsbSuperSpeed, true);
    FakeDevice later = Device(kSola, 0x2004, UsbSuperSpeed, true);
    later.driverKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0009";
    root.ports[1] = disabled;
    root.ports[2] = later;
    usb.deviceNodes = {NodeFor(disabled, L"USB(1)", 22)};

    HWSolaHelper helper(usb);
    // Port 1 is judged first and its node carries problem 22. Port 2 has a key that no node has,
    // so the result must be PresenceInstalling, with the problem back at 0 and no description left
    // over from port 1.
    EXPECT_EQ(helper.GetPresenceState(), PresenceInstalling);
    EXPECT_EQ(helper.devNodeProblem, 0u);
    EXPECT_FALSE(helper.hasDeviceDescription);
}

TEST(PresenceWalk, EachCheckStartsAfreshAndOpensEachHubOnce) {
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeHub& hub = usb.AddHub(root, 3, L"HUB1", UsbSuperSpeed, true);
    const FakeDevice device = Device(kSola, 0x2004, UsbSuperSpeed, true);
    hub.ports[1] = device;
    usb.deviceNodes = {NodeFor(device, L"USB(3)#USB(1)", 28)};

    // One helper serves both checks here, unlike in Check, so that anything it carried from the
    // first into the second would show.
    HWSolaHelper helper(usb);
    EXPECT_EQ(helper.GetPresenceState(), PresenceInstallFailed);
    EXPECT_EQ(helper.devNodeProblem, 28u);
    EXPECT_EQ(usb.opens, 3) << "the controller, the root hub and the hub, once each";
    // The helper still exists, so the files must have been closed by the check itself and not by
    // the destructor.
    EXPECT_EQ(usb.openFiles, 0);

    // The hub stays and its device goes. The 28 and the description found before must be gone as
    // well, not just the state.
    hub.ports.clear();
    EXPECT_EQ(helper.GetPresenceState(), PresenceUnknown);
    EXPECT_EQ(helper.devNodeProblem, 0u);
    EXPECT_FALSE(helper.hasDeviceDescription);
    EXPECT_EQ(usb.openFiles, 0);
}

// An empty controller list is an ordinary answer and gives the same state as a tree without a
// matching device.
TEST(PresenceWalk, NoControllerMeansUnknown) {
    FakeUsbSystem usb;
    EXPECT_EQ(Check(Family::Camera, usb), PresenceUnknown);
    EXPECT_EQ(Check(Family::Sola, usb), PresenceUnknown);
}

// ---- Finding the device's node ----

struct LookupCase {
    const char* name;
    // A port with a key is matched by that key alone: DriverKeyThatMatchesNoNode has a node with
    // the right id and location and still ends as PresenceInstalling. With false the key is
    // cleared and id and location are compared instead.
    bool portHasDriverKey;
    // The order matters, since the first node that matches is taken.
    std::vector<FakeDeviceNode> nodes;
    // Tells which node was chosen, as the nodes of a case differ in their problem: 0 gives ready,
    // 22 disabled and 28 install failed. PresenceInstalling means no node was taken.
    HWPresenceState expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceNodeLookup : public testing::TestWithParam<LookupCase> {};

// A ready device at port 3 of the root hub; the node that is found decides by its problem.
TEST_P(DeviceNodeLookup, FindsTheNodeOfThePort) {
    const LookupCase& c = GetParam();
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeDevice device = Device(kSola, 0x2004, UsbSuperSpeed, true);
    if (!c.portHasDriverKey)
        device.driverKey.clear();
    root.ports[3] = device;
    usb.deviceNodes = c.nodes;
    EXPECT_EQ(Check(Family::Sola, usb), c.expected);
}

// Takes each text by itself, where NodeFor derives them from a device, so a node can match in one
// respect and differ in another.
FakeDeviceNode MakeNode(const std::wstring& driver, const std::wstring& hardwareId, const std::wstring& location,
                        uint32_t problem) {
    FakeDeviceNode node;
    node.driver = driver;
    node.hardwareId = hardwareId;
    node.locationPath = location;
    node.problem = problem;
    return node;
}

// Must stay equal to what HardwareId gives for the device in FindsTheNodeOfThePort.
const std::wstring kSolaId = L"USB\\VID_7C5E&PID_2004&REV_0100";
// Differs from the key the tested port reports, so a node with it can be matched only by id and
// location.
const std::wstring kOtherKey = L"{36fc9e60-c465-11cf-8056-444553540000}\\0003";

// Built at start-up from the strings above. Within one source file such objects are initialised in
// the order they are written, so the table must stay below them.
const LookupCase kLookupCases[] = {
    {"DriverKeyComesFirstWithoutRegardToCase",
     true,
     {MakeNode(kOtherKey, kSolaId, kRootLocation + L"USB(3)", 22),
      MakeNode(L"{36FC9E60-C465-11CF-8056-444553540000}\\0007", L"", L"", 0)},
     PresenceReady},
    {"DriverKeyThatMatchesNoNode",
     true,
     {MakeNode(kOtherKey, kSolaId, kRootLocation + L"USB(3)", 0)},
     PresenceInstalling},
    {"IdAndLocationWithoutDriverKey",
     false,
     {MakeNode(kOtherKey, kSolaId, kRootLocation + L"USB(1)", 22),
      MakeNode(kOtherKey, L"usb\\vid_7c5e&pid_2004&rev_0100", kRootLocation + L"USB(3)", 0)},
     PresenceReady},
    {"FirstMatchingNodeWins",
     false,
     {MakeNode(kOtherKey, kSolaId, kRootLocation + L"USB(3)", 28),
      MakeNode(kOtherKey, kSolaId, kRootLocation + L"USB(3)", 0)},
     PresenceInstallFailed},
    {"OtherProductIsNotTaken",
     false,
     {MakeNode(kOtherKey, L"USB\\VID_7C5E&PID_2001&REV_0100", kRootLocation + L"USB(3)", 0)},
     PresenceInstalling},
};

// The case name ends the test's full name, as in
// Nodes/DeviceNodeLookup.FindsTheNodeOfThePort/FirstMatchingNodeWins, so one case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Nodes, DeviceNodeLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(UsbNodeLocation, NamesEachLinkFromTheRootHubDown) {
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeHub& hubA = usb.AddHub(root, 4, L"HUBA", UsbHighSpeed, false, 2);
    FakeHub& hubB = usb.AddHub(hubA, 1, L"HUBB", UsbHighSpeed, false, 2);
    hubB.ports[2] = Device(kCamera, 0xC007);
    {
        // Each node is given a pointer to the one above it. They are declared from the top down
        // and so destroyed from the bottom up, and the block ends their lives before the open
        // files are counted.
        const UsbNode controller(usb, nullptr, 0, StringW(usb.controllers[0].path.c_str()));
        const UsbNode rootHub(usb, &controller, 0, L"\\\\.\\ROOT0");
        const UsbNode nodeA(usb, &rootHub, 4, L"\\\\.\\HUBA");
        const UsbNode nodeB(usb, &nodeA, 1, L"\\\\.\\HUBB");
        const UsbNode port(usb, &nodeB, 2);
        // The controller and the root hub add no part of their own; each port below them adds one,
        // so ports 4, 1 and 2 give three parts.
        EXPECT_STREQ(port.LocationText().CStr(), L"USB(4)#USB(1)#USB(2)");
        EXPECT_STREQ(nodeA.LocationText().CStr(), L"USB(4)");
        EXPECT_STREQ(rootHub.LocationText().CStr(), L"");
        EXPECT_STREQ(controller.RootHubName().CStr(), L"ROOT0");
        EXPECT_STREQ(nodeA.ConnectionName().CStr(), L"HUBA") << "a hub's link is asked of the hub above it";
        EXPECT_STREQ(port.DriverKeyName().CStr(), kDriverKey.c_str());
        // Both hub links and the camera's own link are high speed, so the slowest is high speed
        // too.
        EXPECT_EQ(port.SlowestSpeedOnPath(), std::optional<uint32_t>(UsbSpeedHigh));
    }
    EXPECT_EQ(usb.openFiles, 0);
}

// ---- Answers that are not to be believed ----

struct BrokenAnswerCase {
    const char* name;
    // Names the request whose answer is spoiled. The first number is set in the cases where the
    // answer is cut short, the second where it claims a wrong length. An empty fault spoils
    // nothing.
    FakeFault fault;
    // The number of open pipes the port claims. Neither a small number nor an absurd one may
    // change the verdict.
    uint32_t openPipes;
    // Shows how far a bad answer reaches. A spoiled root hub name loses the whole controller and
    // gives PresenceUnknown. A V2 answer cut short loses only the SuperSpeed flag, so the device
    // is still recognised but its port counts as unsupported.
    HWPresenceState expected;
};

void PrintTo(const BrokenAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenAnswers : public testing::TestWithParam<BrokenAnswerCase> {};

// A ready device at SuperSpeed on port 2 of a USB 2 root hub; the V2 flag alone makes it ready.
TEST_P(BrokenAnswers, AreNotReadBeyondWhatWasWritten) {
    const BrokenAnswerCase& c = GetParam();
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeDevice device = Device(kSola, 0x2004, UsbSuperSpeed, true);
    device.openPipes = c.openPipes;
    root.ports[2] = device;
    // The node matches by key and also by id and location, which lets DriverKeyHuge still end as
    // ready.
    usb.deviceNodes = {NodeFor(device, L"USB(2)")};
    usb.fault = c.fault;
    EXPECT_EQ(Check(Family::Sola, usb), c.expected);
}

// The first case has no fault and is ready, so a different result further down comes from the
// fault alone.
const BrokenAnswerCase kBrokenAnswers[] = {
    {"NoFault", {}, 0, PresenceReady},
    {"ConnectionInformationCutShort", {IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, 30, 0}, 0, PresenceUnknown},
    {"NodeInformationCutShort", {IOCTL_USB_GET_NODE_INFORMATION, 6, 0}, 0, PresenceUnknown},
    {"V2CutShort", {IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2, 12, 0}, 0, PresenceUnsupportedPort},
    {"RootHubNameHuge", {IOCTL_USB_GET_ROOT_HUB_NAME, 0, 0xFFFFFFF0u}, 0, PresenceUnknown},
    {"RootHubNameWithoutRoom", {IOCTL_USB_GET_ROOT_HUB_NAME, 0, 5}, 0, PresenceUnknown},
    {"RootHubNameCutShort", {IOCTL_USB_GET_ROOT_HUB_NAME, 10, 0}, 0, PresenceUnknown},
    // Without the driver key the node is found by its id and location.
    {"DriverKeyHuge", {IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, 0, 0xFFFFFFF0u}, 0, PresenceReady},
    {"OpenPipesAskedAgain", {}, 3, PresenceReady},
    {"OpenPipesNotBelieved", {}, 0xFFFFFFFFu, PresenceReady},
};

INSTANTIATE_TEST_SUITE_P(Answers, BrokenAnswers, testing::ValuesIn(kBrokenAnswers),
                         [](const testing::TestParamInfo<BrokenAnswerCase>& info) { return info.param.name; });

TEST(BrokenTree, AHubThatNamesItselfEndsTheWalk) {
    FakeUsbSystem usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeDevice loop = Device(0x05E3, 0x0610);
    // The device on port 1 claims to be the very hub it is plugged into. Following it again and
    // again would never end, so the walk must give up that branch and still go on to port 2, where
    // the ready device is.
    loop.hubName = L"ROOT0";
    root.ports[1] = loop;
    const FakeDevice device = Device(kSola, 0x2004, UsbSuperSpeed, true);
    root.ports[2] = device;
    usb.deviceNodes = {NodeFor(device, L"USB(2)")};
    EXPECT_EQ(Check(Family::Sola, usb), PresenceReady);
}

// ---- Texts ----

TEST(PresenceStateText, NamesEveryStateAndUnknownValues) {
    // The numbers are written out and not taken from the enum, so renumbering the states fails
    // here. 7 and -1 lie just outside the range on either side.
    const struct {
        int32_t value;
        const wchar_t* text;
    } cases[] = {{0, L"UNKNOWN"}, {1, L"BOOTING"},  {2, L"INSTALLING"}, {3, L"INSTALLFAILED"}, {4, L"UNSUPPORTED_PORT"},
                 {5, L"READY"},   {6, L"DISABLED"}, {7, L"UNKNOWN"},    {-1, L"UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(HWHelper::PresenceStateText(static_cast<HWPresenceState>(c.value)).CStr(), c.text) << c.value;
}

// ---- The real system (Wine has no USB host controllers) ----

TEST(RealUsbSystem, NoDeviceAndNoCrash) {
    HWCameraHelper* camera = HWCameraHelper::Instance();
    HWSolaHelper* sola = HWSolaHelper::Instance();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(sola, nullptr);
    // Repeated calls must hand back the same object. The test does not own it and must not delete
    // it.
    EXPECT_EQ(HWCameraHelper::Instance(), camera);
    EXPECT_EQ(camera->GetPresenceState(), PresenceUnknown);
    EXPECT_EQ(sola->GetPresenceState(), PresenceUnknown);
    EXPECT_EQ(sola->GetPresenceState(), PresenceUnknown) << "a second check, as the connection thread repeats it";
    EXPECT_FALSE(ProcessUsbSystem().OpenHub(L"\\\\.\\NoSuchHub"));
}

// The fake tree with the real device manager list: a port whose driver key is that of a real
// device finds that device's node.
class RealDeviceNodes : public FakeUsbSystem {
public:
    // Replaces only the list of nodes; controllers, hubs and ports still come from the fake.
    std::unique_ptr<DeviceNodeList> ListDeviceNodes() override { return ProcessUsbSystem().ListDeviceNodes(); }
};

TEST(RealUsbSystem, FindsARealDeviceNodeByItsDriverKey) {
    std::wstring driverKey;
    bool described = false;
    {
        auto nodes = ProcessUsbSystem().ListDeviceNodes();
        ASSERT_TRUE(nodes);
        // The empty test comes first, so the list is not moved on once a key is found, and the
        // description belongs to that same node.
        while (driverKey.empty() && nodes->Next()) {
            driverKey = nodes->Driver().CStr();
            described = nodes->HasDeviceDescription();
        }
    }
    if (driverKey.empty())
        GTEST_SKIP() << "no device with a driver key in this system";

    RealDeviceNodes usb;
    FakeHub& root = usb.AddController(L"ROOT0");
    FakeDevice device = Device(kSola, 0x2004, UsbSuperSpeed, true);
    // Lower case on the port's side makes the lookup depend on a comparison that ignores case,
    // here against keys as the system writes them.
    for (wchar_t& ch : driverKey)
        ch = static_cast<wchar_t>(towlower(ch));
    device.driverKey = driverKey;
    root.ports[1] = device;

    HWSolaHelper helper(usb);
    // The fake device is ready by its speed, so the real node decides: with a description it stays
    // ready, without one it is still installing.
    EXPECT_EQ(helper.GetPresenceState(), described ? PresenceReady : PresenceInstalling);
    EXPECT_EQ(helper.hasDeviceDescription, described);
}

// Wine's per-program settings of the version probe, removed again at the end of the test.
class ProbeVersionSetting {
public:
    // Runs also when a failed ASSERT leaves the test early, so no later run of the probe sees a
    // version left behind.
    ~ProbeVersionSetting() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    bool Set(const wchar_t* wineVersion) {
        // The size is in bytes and includes the terminator: L"win7" is (4 + 1) * 2 = 10 bytes.
        return RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"Version", REG_SZ, wineVersion,
                               static_cast<DWORD>((wcslen(wineVersion) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    // Wine looks these settings up by program name, so the last part must match the program the
    // test starts.
    static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\windows_version_probe.exe";
};

// The version rule as Wine reports each Windows version to a program of its own.
TEST(WindowsVersion, ComparesMajorMinorAndServicePackTogether) {
    ProbeVersionSetting setting;
    struct Case {
        const wchar_t* wineVersion;
        uint32_t minor;
        // What the probe answers: 1 when the system is at least 6.minor, otherwise 0. Windows 7 is
        // 6.1, so it passes for 1 and fails for 2. Windows 10 is 10.0: its minor 0 is below 2, yet
        // the answer is 1 because the major number counts first.
        int expected;
    } const cases[] = {{L"vista", 0, 1}, {L"vista", 1, 0}, {L"win7", 1, 1}, {L"win7", 2, 0},
                       {L"win8", 2, 1},  {L"win8", 3, 0},  {L"win10", 2, 1}};
    for (const Case& c : cases) {
        // Must come before the probe starts, and a failure ends the test, since the probe would
        // otherwise answer for the version of the case before.
        ASSERT_TRUE(setting.Set(c.wineVersion));
        ChildProcess probe;
        ASSERT_TRUE(probe.Start(L"windows_version_probe.exe", std::to_wstring(c.minor)));
        EXPECT_EQ(probe.Wait(30000), c.expected) << c.wineVersion << " at least 6." << c.minor;
    }
}

}  // namespace
