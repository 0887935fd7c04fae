// The driver tool's command line and actions, run against a fake device world.
#include "FakeDeviceWorld.h"

#include "drivertool/DriverActions.h"
#include "drivertool/DriverTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::wstring>;

// Serves as the hub's instance id and as the tracker's parent id. That link is why actions on the
// tracker are expected to end in a refresh of the hub.
const std::wstring kHub = L"USB\\ROOT_HUB30\\4&2A4B5F8&0&0";
const std::wstring kTracker = L"USB\\VID_1409&PID_1000\\5&1F2E3D&0&1";

// A root hub with one supported tracker on it, whose driver came from "oem7.inf".
std::vector<FakeDevice> HubWithTracker() {
    // Each entry gives instance id, hardware ids, parent id and INF name, in that order.
    return {
        {kHub, {L"USB\\ROOT_HUB30&VID8086&PID_A12F&REV_0031", L"USB\\ROOT_HUB30"}, L"PCI\\VEN_8086&DEV_A12F\\3&1", L""},
        {kTracker, {L"USB\\VID_1409&PID_1000&REV_0100", L"USB\\VID_1409&PID_1000"}, kHub, L"oem7.inf"},
    };
}

// Runs one command line and returns the world's log of calls. The log belongs to the world and
// goes on growing, so a second run in the same world returns the calls of both. EXPECT is used
// because ASSERT cannot be used in a function that returns a value. The count of open sets catches
// an action that returns early without closing its device set.
Calls RunTool(FakeDeviceWorld& world, const std::wstring& line, int expectedExitCode) {
    EXPECT_EQ(RunDriverTool(line, world), expectedExitCode) << "command line [" << line << "]";
    EXPECT_EQ(world.OpenSets(), 0u) << "a device set was left open by [" << line << "]";
    return world.Calls();
}

// The option is the whole first word, in any letter case and after any leading spaces. Longer,
// shorter, joined or quoted forms are not taken for it: they give exit code 1 and must leave the
// devices alone.
TEST(DriverToolCommandLine, OptionSelectsActionAndExitCode) {
    const Calls reenumerated = {L"locate root", L"reenumerate root"};
    // Order matters in these lists, since the whole log is compared: the device goes first, then
    // its driver package, then its parent is refreshed.
    const Calls removed = {L"remove " + kTracker, L"uninstall oem7.inf", L"refresh " + kHub};
    const Calls refreshed = {L"refresh " + kHub};
    const struct {
        std::wstring line;
        int exitCode;
        Calls calls;
    } kCases[] = {
        {L"/reenum", 0, reenumerated},
        {L"/REENUM", 0, reenumerated},
        {L"   /reenum   trailing words", 0, reenumerated},
        {L"/remove", 0, removed},
        {L"/REMOVE", 0, removed},
        {L"/Remove ", 0, removed},
        {L"/install", 0, refreshed},
        {L"/INSTALL C:\\Drivers tracker.inf", 0, {L"copy C:\\Drivers\\tracker.inf", L"refresh " + kHub}},
        {L"/removeall", 1, {}},
        {L"/rem", 1, {}},
        {L"remove", 1, {}},
        {L"/reenum/remove", 1, {}},
        {L"\"/reenum\"", 1, {}},
        {L"/bogus", 1, {}},
        {L"", 1, {}},
        {L"    ", 1, {}},
    };
    for (const auto& testCase : kCases) {
        // Each row needs a fresh world, because /remove takes the tracker out and the log would
        // carry over.
        FakeDeviceWorld world(HubWithTracker());
        EXPECT_EQ(RunTool(world, testCase.line, testCase.exitCode), testCase.calls)
            << "command line [" << testCase.line << "]";
    }
}

// A root that cannot be found is no error for the exit code, but no reenumeration may be tried
// without a node.
TEST(DriverToolReenumerate, NothingWhenTheRootCannotBeLocated) {
    FakeDeviceWorld world(HubWithTracker());
    world.rootMissing = true;
    EXPECT_EQ(RunTool(world, L"/reenum", 0), Calls{});
}

TEST(DriverToolRemove, RemovesOnlyDevicesWhoseFirstHardwareIdIsSupported) {
    const std::wstring otherHub = L"USB\\VID_05E3&PID_0610\\6&11&0&2";
    // An instance id too long for the parent buffer, and a device whose id is that id cut to fit:
    // a shortened read must not refresh the wrong device.
    const std::wstring longParent = L"USB\\VID_2109&PID_2817\\" + std::wstring(100, L'7');
    // The full parent id has 22 + 100 = 122 characters. Its first 99 are what a buffer of 100
    // holds beside the terminator, so a read that cut the id would match this other device
    // exactly.
    const std::wstring cutParent = longParent.substr(0, 99);
    const std::vector<FakeDevice> devices = {
        HubWithTracker()[0],
        {L"ROOT\\LEGACY_BEEP\\0000", {}, L"HTREE\\ROOT\\0", L""},
        // Its parent id written in lower case.
        {kTracker,
         {L"USB\\VID_1409&PID_1000&REV_0100", L"USB\\VID_1409&PID_1000"},
         L"usb\\root_hub30\\4&2a4b5f8&0&0",
         L"oem7.inf"},
        {L"USB\\VID_046D&PID_C077\\5&2", {L"USB\\VID_046D&PID_C077&REV_7200"}, kHub, L"oem3.inf"},
        // Its compatible id names a supported device, its own id does not.
        {L"USB\\VID_0BDA&PID_5411\\7&1",
         {L"USB\\VID_0BDA&PID_5411&REV_0101", L"USB\\VID_04B4&PID_1004"},
         kHub,
         L"oem4.inf"},
        {otherHub, {L"USB\\VID_05E3&PID_0610&REV_9322"}, kHub, L""},
        {L"USB\\VID_7C5E&PID_2004\\SN0042", {L"USB\\VID_7C5E&PID_2004&REV_0200"}, L"", L""},
        {L"USB\\VID_04B4&PID_00F3\\8&3", {L"USB\\VID_04B4&PID_00F3&REV_0001"}, longParent, L"oem9.inf"},
        {cutParent, {L"USB\\VID_2109&PID_2817&REV_0001"}, kHub, L""},
        {L"USB\\VID_7C5E&PID_2001&MI_00\\9&4", {L"USB\\VID_7C5E&PID_2001&REV_0100&MI_00"}, otherHub, L"oem11.inf"},
    };
    // Nothing is refreshed after VID_04B4&PID_00F3, whose parent id cannot be read whole, and
    // SN0042 has neither a driver package nor a parent to follow up. The tracker's parent is found
    // although its case differs; the log shows the hub's own spelling. The device without hardware
    // ids is passed over and does not end the run.
    const Calls expected = {
        L"remove " + kTracker,
        L"uninstall oem7.inf",
        L"refresh " + kHub,
        L"remove USB\\VID_7C5E&PID_2004\\SN0042",
        L"remove USB\\VID_04B4&PID_00F3\\8&3",
        L"uninstall oem9.inf",
        L"remove USB\\VID_7C5E&PID_2001&MI_00\\9&4",
        L"uninstall oem11.inf",
        L"refresh " + otherHub,
    };
    FakeDeviceWorld world(devices);
    EXPECT_EQ(RunTool(world, L"/remove", 0), expected);
}

// Removing a device moves the later ones down one index in the set: trackers side by side must
// all go in one run, not every second one.
TEST(DriverToolRemove, RemovesEverySupportedDeviceInOnePass) {
    const std::wstring otherHub = L"USB\\VID_05E3&PID_0610\\6&11&0&2";
    const std::wstring keyboard = L"USB\\VID_046D&PID_C31C\\5&3";
    // Three supported devices sit at indexes 1 to 3. SN3 comes before its parent in the list and
    // SN4 after it, so the parent must be looked for in the whole set.
    const std::vector<FakeDevice> devices = {
        HubWithTracker()[0],
        {L"USB\\VID_1409&PID_1000\\SN1", {L"USB\\VID_1409&PID_1000&REV_0100"}, kHub, L"oem7.inf"},
        {L"USB\\VID_1409&PID_C007\\SN2", {L"USB\\VID_1409&PID_C007&REV_0100"}, kHub, L"oem8.inf"},
        {L"USB\\VID_7C5E&PID_2000\\SN3", {L"USB\\VID_7C5E&PID_2000&REV_0100"}, otherHub, L""},
        {otherHub, {L"USB\\VID_05E3&PID_0610&REV_9322"}, kHub, L""},
        {L"USB\\VID_7C5E&PID_2004\\SN4", {L"USB\\VID_7C5E&PID_2004&REV_0200"}, otherHub, L"oem12.inf"},
        {keyboard, {L"USB\\VID_046D&PID_C31C&REV_6400"}, kHub, L""},
    };
    // This world serves both runs. The first logs 11 calls, so a total of 11 after the second
    // means that it added none.
    FakeDeviceWorld world(devices);
    EXPECT_EQ(RunTool(world, L"/remove", 0), (Calls{
                                                 L"remove USB\\VID_1409&PID_1000\\SN1",
                                                 L"uninstall oem7.inf",
                                                 L"refresh " + kHub,
                                                 L"remove USB\\VID_1409&PID_C007\\SN2",
                                                 L"uninstall oem8.inf",
                                                 L"refresh " + kHub,
                                                 L"remove USB\\VID_7C5E&PID_2000\\SN3",
                                                 L"refresh " + otherHub,
                                                 L"remove USB\\VID_7C5E&PID_2004\\SN4",
                                                 L"uninstall oem12.inf",
                                                 L"refresh " + otherHub,
                                             }));
    // What is left are the unsupported devices, in their old order.
    EXPECT_EQ(world.PresentDevices(), (std::vector<std::wstring>{kHub, otherHub, keyboard}));
    // A second run finds nothing left to do.
    EXPECT_EQ(RunTool(world, L"/remove", 0).size(), 11u);
}

// With its parameters refused, the class installer must not be called for the removal or for the
// refresh; the fake would log such a call as "without parameters". Uninstalling the driver package
// does not depend on them and still happens.
TEST(DriverToolRemove, InstallerIsNotCalledWithoutItsParameters) {
    FakeDeviceWorld world(HubWithTracker());
    world.classInstallParamsRejected = true;
    EXPECT_EQ(RunTool(world, L"/remove", 0), Calls{L"uninstall oem7.inf"});
}

// Exit code 0 even without a device set. Copying INF files needs no set, so /install still does
// that part and only the refresh is lost. Two worlds keep the two logs apart.
TEST(DriverToolDeviceSet, ActionsEndQuietlyWhenTheSetCannotBeBuilt) {
    FakeDeviceWorld removing(HubWithTracker());
    removing.deviceSetFails = true;
    EXPECT_EQ(RunTool(removing, L"/remove", 0), Calls{});

    FakeDeviceWorld installing(HubWithTracker());
    installing.deviceSetFails = true;
    EXPECT_EQ(RunTool(installing, L"/install C:\\Drivers a.inf", 0), Calls{L"copy C:\\Drivers\\a.inf"});
}

// The folder is the first word or the text between quotes, and the remaining words are INF names.
// A closing quote ends the folder even with no space after it. An unclosed quote takes in
// everything that follows, which leaves no names and copies nothing.
TEST(DriverToolInstall, FolderAndInfNamesFromTheArgumentText) {
    const struct {
        std::wstring arguments;
        Calls copies;
    } kCases[] = {
        {L"\"C:\\Program Files\\Quarvel\\Drivers\" tracker.inf camera.inf",
         {L"copy C:\\Program Files\\Quarvel\\Drivers\\tracker.inf",
          L"copy C:\\Program Files\\Quarvel\\Drivers\\camera.inf"}},
        {L"C:\\Drivers tracker.inf", {L"copy C:\\Drivers\\tracker.inf"}},
        {L"   \"C:\\My Drivers\"    a.inf     b.inf   ",
         {L"copy C:\\My Drivers\\a.inf", L"copy C:\\My Drivers\\b.inf"}},
        {L"\"C:\\My Drivers\"a.inf", {L"copy C:\\My Drivers\\a.inf"}},
        {L"C:\\Drivers", {}},
        {L"\"C:\\My Drivers\"", {}},
        {L"\"C:\\My Drivers a.inf", {}},
        {L"", {}},
    };
    for (const auto& testCase : kCases) {
        FakeDeviceWorld world(HubWithTracker());
        Calls expected = testCase.copies;
        // The refresh is expected in every row, also when nothing was copied.
        expected.push_back(L"refresh " + kHub);
        EXPECT_EQ(RunTool(world, L"/install " + testCase.arguments, 0), expected)
            << "arguments [" << testCase.arguments << "]";
    }
}

// The tracker hangs on the inner hub, so that one is refreshed. The root hub has only the inner
// hub and an unsupported device below it and stays untouched.
TEST(DriverToolInstall, RefreshesParentsOfSupportedDevicesOnly) {
    const std::wstring trackerHub = L"USB\\VID_05E3&PID_0610\\6&11&0&2";
    FakeDeviceWorld world({
        HubWithTracker()[0],
        {trackerHub, {L"USB\\VID_05E3&PID_0610&REV_9322"}, kHub, L""},
        {L"USB\\VID_046D&PID_C077\\5&2", {L"USB\\VID_046D&PID_C077&REV_7200"}, kHub, L"oem3.inf"},
        {L"USB\\VID_7C5E&PID_2000\\SN7", {L"USB\\VID_7C5E&PID_2000&REV_0100"}, trackerHub, L"oem5.inf"},
    });
    EXPECT_EQ(RunTool(world, L"/install D:\\drv a.inf", 0), (Calls{L"copy D:\\drv\\a.inf", L"refresh " + trackerHub}));
}

// A path that does not fit the 260-character buffer is skipped rather than cut: a shortened
// path could name another file. The other names of the same line are still added.
TEST(DriverToolInstall, PathLongerThanTheBufferIsSkipped) {
    // With 260 characters for the buffer this is 250 times "d": 3 + 250 + 1 + 5 = 259, and the
    // terminator fills the last place. "ab.inf" is one longer and no longer fits. It comes first
    // on the line, so the run also shows that skipping a name does not stop the loop.
    const std::wstring folder = L"C:\\" + std::wstring(kInfPathChars - 1 - 3 - 1 - 5, L'd');  // folder\a.inf: 259
    ASSERT_EQ((folder + L"\\a.inf").size(), kInfPathChars - 1);
    // Without devices there is nothing to refresh, so the copy is the whole log.
    FakeDeviceWorld world;
    EXPECT_EQ(RunTool(world, L"/install " + folder + L" ab.inf a.inf", 0), Calls{L"copy " + folder + L"\\a.inf"});
}

// An id matches when it begins with a supported one, so a revision or interface part may follow.
// The near misses differ in the product number, stop one digit short, or sit on another bus.
TEST(DriverToolHardwareIds, EverySupportedPrefixAndNearMisses) {
    const struct {
        const wchar_t* hardwareId;
        bool supported;
    } kCases[] = {
        {L"USB\\VID_1409&PID_1000&REV_0100", true},
        {L"USB\\VID_1409&PID_C007", true},
        {L"USB\\VID_04B4&PID_1004&REV_0000", true},
        {L"USB\\VID_04B4&PID_00F3&REV_0001", true},
        {L"USB\\VID_7C5E&PID_2000", true},
        {L"USB\\VID_7C5E&PID_2001&MI_00", true},
        {L"USB\\VID_7C5E&PID_2004&REV_0002", true},
        {L"USB\\VID_7C5E&PID_2002", false},
        {L"USB\\VID_1409&PID_100", false},
        {L"HID\\VID_1409&PID_1000", false},
        {L"", false},
    };
    for (const auto& testCase : kCases)
        EXPECT_EQ(IsSupportedHardwareId(testCase.hardwareId), testCase.supported) << testCase.hardwareId;
}

}  // namespace
