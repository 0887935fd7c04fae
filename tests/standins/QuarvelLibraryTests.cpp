// The stand-in tracker library beside the program: it loads by full path, offers every function of
// our declaration header under its plain name, carries a file version the program accepts, and
// answers calls made through the bound pointers as the program makes them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "support/QuarvelSim.h"

namespace {

std::int32_t QV_CALL IgnoreSample(QvSample) {
    return kQvOk;
}

class QuarvelLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Loaded()) << "QuarvelAPI.dll is not beside the tests";
        sim.Run("reset; generator off");
    }
    void TearDown() override { sim.Run("reset"); }

    QuarvelSim sim;
    QvFunctions& qv = sim.qv;
};

TEST_F(QuarvelLibrary, EveryFunctionBindsByItsPlainName) {
    for (const QvFunctionInfo& function : kQvFunctions)
        EXPECT_NE(GetProcAddress(sim.Module(), function.name), nullptr) << function.name;
}

TEST_F(QuarvelLibrary, FileVersionIsOneTheProgramAccepts) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(sim.Module(), path, MAX_PATH), 0u);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u) << GetLastError();
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data())) << GetLastError();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(HIWORD(info->dwFileVersionMS), 3);
    EXPECT_EQ(LOWORD(info->dwFileVersionMS), 7);
}

TEST_F(QuarvelLibrary, ConnectionOpensAndCloses) {
    EXPECT_EQ(qv.qv_Connect(), kQvSimNotConnected) << "no server runs yet";
    EXPECT_EQ(qv.qv_Start(), kQvOk);
    EXPECT_EQ(qv.qv_Connect(), kQvOk);
    EXPECT_EQ(qv.qv_IsConnected(), kQvOk);
    EXPECT_EQ(qv.qv_SetSampleCallback(IgnoreSample), kQvOk);
    EXPECT_EQ(qv.qv_SetSampleCallback(nullptr), kQvOk);
    EXPECT_EQ(qv.qv_SetCalibrationCallback(nullptr), kQvOk);
    EXPECT_EQ(qv.qv_Disconnect(), kQvOk);
    EXPECT_NE(qv.qv_IsConnected(), kQvOk);
}

TEST_F(QuarvelLibrary, RecordsPassThroughPointersWhole) {
    // The geometry written comes back byte for byte, and the monitor-attached view agrees with it.
    QvGeometry written{};
    ASSERT_EQ(qv.qv_GetCurrentRemoteGeometry(&written), kQvOk);
    std::strcpy(written.setupName, "default");
    written.screenWidthMm = 600;
    written.screenHeightMm = 340;
    written.inclinationAngle = 25;
    written.heightOffset = -1;
    written.depthOffset = 23;
    ASSERT_EQ(qv.qv_SetRemoteGeometry(&written), kQvOk);
    QvGeometry read{};
    ASSERT_EQ(qv.qv_GetCurrentRemoteGeometry(&read), kQvOk);
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    QvMonitorAttachedGeometry attached{};
    ASSERT_EQ(qv.qv_GetCurrentMonitorAttachedGeometry(&attached), kQvOk);
    EXPECT_EQ(attached.heightOffset, -1);
    EXPECT_EQ(attached.depthOffset, 23);
    EXPECT_EQ(attached.inclinationAngle, 25);

    // The serial number stays inside its buffer, terminated.
    char serial[kQvSerialNumberSize];
    std::memset(serial, 'x', sizeof serial);
    ASSERT_EQ(qv.qv_GetSerialNumber(serial), kQvOk);
    EXPECT_STREQ(serial, "QV-STANDIN-0001");

    std::int64_t first = 0, second = 0;
    ASSERT_EQ(qv.qv_GetCurrentTimestamp(&first), kQvOk);
    Sleep(2);
    ASSERT_EQ(qv.qv_GetCurrentTimestamp(&second), kQvOk);
    EXPECT_GT(second, first);
}

TEST_F(QuarvelLibrary, UnknownCalibrationDoesNotLoad) {
    // Calibrations live in the server: nothing loads without a connection.
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_NoSuchProfile"), kQvSimNotConnected);
    ASSERT_TRUE(sim.StartAndConnect());
    // 0 is the answer the program reads as a failed load.
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_NoSuchProfile"), kQvFailed);
}

}  // namespace
