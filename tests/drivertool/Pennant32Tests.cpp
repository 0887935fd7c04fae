// Pennant32.exe and the system's SetupAPI under the test machine's own device tree (Wine has a
// few devices but no USB ones, so nothing here is supported and nothing is changed).
#include "drivertool/DeviceSet.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(Pennant32Program, ExitCodeSaysWhetherTheOptionWasRecognised) {
    const struct {
        const wchar_t* arguments;
        int exitCode;
    } kCases[] = {
        {L"/reenum", 0}, {L"/REMOVE", 0}, {L"/install C:\\no-such-folder tracker.inf", 0}, {L"/bogus", 1}, {L"", 1},
    };
    for (const auto& testCase : kCases) {
        ChildProcess program;
        ASSERT_TRUE(program.Start(L"Pennant32.exe", testCase.arguments)) << GetLastError();
        EXPECT_EQ(program.Wait(60000), testCase.exitCode) << "arguments [" << testCase.arguments << "]";
    }
}

TEST(SystemDeviceApi, EnumeratesDevicesAndReadsTheirHardwareIds) {
    SystemDeviceApi api;
    DeviceSet devices(api);
    ASSERT_TRUE(devices.IsValid());
    int count = 0;
    int withHardwareId = 0;
    devices.ForEach([&](SP_DEVINFO_DATA& device) {
        ++count;
        if (devices.FirstHardwareId(device))
            ++withHardwareId;
    });
    EXPECT_GT(count, 0);
    EXPECT_GT(withHardwareId, 0);
}

}  // namespace
