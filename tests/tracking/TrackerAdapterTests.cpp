// The adapter over the stand-in library: samples and status records converted on the library's
// thread, and a shutdown after which no callback reaches the adapter or its manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <filesystem>

#include "AdapterFixture.h"
#include "core/Process.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::TestQvlNG;

using TrackerAdapter = AdapterFixture<TestQvlNG>;

void ExpectNaN(double value, const char* what) {
    EXPECT_TRUE(std::isnan(value)) << what << " = " << value;
}

TEST_F(TrackerAdapter, ZerosInASampleArriveAsMissingValues) {
    Connect();
    QvSample sample{};
    sample.timestamp = 123456789;
    sample.leftEye = QvEyeSample{0.0, 540.0, 0.0, -30.0, 5.0, 0.0};
    sample.rightEye = QvEyeSample{960.0, 0.0, 3.5, 30.0, 0.0, 610.0};
    ASSERT_TRUE(sim.Push(sample));
    ASSERT_TRUE(sim.WaitDelivered());

    GazeSample received;
    ASSERT_TRUE(manager.GetLatestSample(received));
    EXPECT_EQ(received.deviceTime, 123456789);
    ExpectNaN(received.left.x, "left x");
    EXPECT_EQ(received.left.y, 540.0);
    EXPECT_EQ(received.right.x, 960.0);
    ExpectNaN(received.right.y, "right y");
    ExpectNaN(received.leftPupil, "left pupil");
    EXPECT_EQ(received.rightPupil, 3.5);
    EXPECT_EQ(received.leftEyePosition.x, -30.0);
    ExpectNaN(received.leftEyePosition.z, "left eye z");
    ExpectNaN(received.rightEyePosition.y, "right eye y");
    EXPECT_EQ(received.rightEyePosition.z, 610.0);
    // Neither eye is usable, so the manager finds no combined gaze.
    ExpectNaN(received.combined.y, "combined y");
    EXPECT_EQ(manager.GetBufferCounts().invalidCount, 1);
    EXPECT_EQ(manager.GetMsSinceValidGaze(), -1);
}

TEST_F(TrackerAdapter, StatusRecordsGetTheSignFactorsOfTheLibrary) {
    Connect();
    QvTrackingStatus status{};
    status.timestamp = 42;
    status.leftEye = QvEyeStatus{7, 0.1, 0.2, 0.0, 0.4, 0.5, 0.6};     // z missing
    status.rightEye = QvEyeStatus{7, -0.1, 0.2, 0.3, 0.0, -0.5, 0.6};  // a rating of 0 stays 0
    status.bothEyes = QvEyeStatus{7, 0.05, -0.2, 0.25, 0.1, 0.2, -0.3};
    ASSERT_TRUE(sim.Push(MakeQvSample(42, 500.0, 500.0), &status));
    ASSERT_TRUE(sim.WaitDelivered());

    TrackingStatus received = manager.GetTrackingStatus();
    EXPECT_EQ(received.deviceTime, 42);
    // The left position lacks z: no factor applied, and no rating.
    EXPECT_EQ(received.left.relativePosition.x, 0.1);
    EXPECT_EQ(received.left.relativePosition.y, 0.2);
    ExpectNaN(received.left.relativePosition.z, "left z");
    EXPECT_TRUE(received.left.positionRating.IsAllNaN());
    // The stand-in is a 3.7 library: z of the position turns round, ratings stay.
    EXPECT_EQ(received.right.relativePosition.x, -0.1);
    EXPECT_EQ(received.right.relativePosition.z, -0.3);
    EXPECT_EQ(received.right.positionRating.x, 0.0);
    EXPECT_EQ(received.right.positionRating.y, -0.5);
    EXPECT_EQ(received.both.relativePosition.z, -0.25);
    EXPECT_EQ(received.both.positionRating.z, -0.3);
    EXPECT_EQ(received.both.words[0], 0) << "the library's words are not carried";
}

TEST_F(TrackerAdapter, ShutdownUnregistersThenEndsTheConnectionAndNoCallbackFollows) {
    sim.Run("generator on; rate 500");
    Connect();
    for (int waited = 0; manager.GetBufferCounts().samples < 20 && waited < 5000; waited += 10)
        Sleep(10);
    ASSERT_GE(manager.GetBufferCounts().samples, 20u) << "the generated stream flows";

    uint64_t before = sim.LastSequence();
    EXPECT_EQ(adapter->shutdown(), 1);
    std::vector<std::string> calls = sim.Functions(before);
    // A sample callback may still finish before shutdown reaches the library, never after.
    while (!calls.empty() && calls.front() == "qv_GetTrackingStatus")
        calls.erase(calls.begin());
    EXPECT_EQ(calls, (std::vector<std::string>{"qv_SetSampleCallback", "qv_SetCalibrationCallback", "qv_Quit",
                                               "qv_Disconnect"}));
    EXPECT_EQ(sim.ArgumentsOf("qv_SetSampleCallback").back(), "null");
    EXPECT_EQ(sim.ArgumentsOf("qv_SetCalibrationCallback").back(), "null");

    // The library has nothing left to call: its stream stops with the connection.
    EXPECT_EQ(sim.Status("connected"), "0");
    size_t samples = manager.GetBufferCounts().samples;
    EXPECT_EQ(sim.Functions(before).back(), "qv_Disconnect") << "nothing called the library after shutdown";
    // Twice, as the program's end does it: the same calls again, harmless.
    EXPECT_EQ(adapter->shutdown(), 1);
    EXPECT_EQ(manager.GetBufferCounts().samples, samples);
}

TEST_F(TrackerAdapter, CallbacksThatStillArriveAfterShutdownAreIgnored) {
    Connect();
    ASSERT_TRUE(sim.Push(MakeQvSample(1000, 10.0, 10.0)));
    ASSERT_TRUE(sim.WaitDelivered());
    ASSERT_EQ(manager.GetBufferCounts().samples, 1u);
    adapter->shutdown();

    // A library that keeps calling the old callbacks (here: registered again behind the adapter's
    // back) reaches neither the adapter nor the manager.
    ASSERT_TRUE(sim.StartAndConnect());
    ASSERT_EQ(sim.qv.qv_SetSampleCallback(&EyeTrackerNorvale::sampleCallback), kQvOk);
    ASSERT_EQ(sim.qv.qv_SetCalibrationCallback(&EyeTrackerNorvale::calibrationCallback), kQvOk);
    ASSERT_TRUE(sim.Push(MakeQvSample(2000, 20.0, 20.0)));
    QvCalibrationSetup setup = MakeQvCalibrationSetup(1, 0);
    ASSERT_EQ(sim.qv.qv_SetupCalibration(&setup), kQvOk);
    ASSERT_EQ(sim.qv.qv_Calibrate(), kQvOk);
    ASSERT_TRUE(sim.WaitDelivered());
    EXPECT_EQ(sim.Status("delivered"), "2") << "the library did call";
    EXPECT_EQ(manager.GetBufferCounts().samples, 1u);
    EXPECT_EQ(manager.GetLastCalibrationPoint().number, 0);

    // Even with the adapter and its manager's interface gone.
    manager.SetApi(nullptr);
    adapter = nullptr;
    ASSERT_EQ(sim.qv.qv_Connect(), kQvOk);
    ASSERT_EQ(sim.qv.qv_SetSampleCallback(&EyeTrackerNorvale::sampleCallback), kQvOk);
    ASSERT_TRUE(sim.Push(MakeQvSample(3000, 30.0, 30.0)));
    ASSERT_TRUE(sim.WaitDelivered());
    EXPECT_EQ(sim.Status("delivered"), "3");
    EXPECT_EQ(manager.GetBufferCounts().samples, 1u);
    sim.qv.qv_SetSampleCallback(nullptr);
    sim.qv.qv_SetCalibrationCallback(nullptr);
}

TEST(TrackerAdapterShutdown, SecondFamilyEndsItsServer) {
    // A stand-in server of a name of this test's own, so no other test's server is ended.
    TempFolder folder(L"TrackerAdapterServer");
    std::wstring name = L"tessivo-test-server-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    std::filesystem::path server = folder.Path() / name;
    std::filesystem::copy_file(TestProgramFolder() + L"process_lookup_target.exe", server);
    STARTUPINFOW startup{sizeof startup};
    UniqueProcessInformation info;
    std::wstring commandLine = L"\"" + server.wstring() + L"\"";
    ASSERT_TRUE(CreateProcessW(server.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, info.Put()));

    TestRegistryKey registry(L"TrackerAdapterServer");
    EyeTracker manager;
    manager.SetApi(std::make_unique<adaptertest::TestQvlNG>(adaptertest::TestSetup(&manager, registry, name)));
    EXPECT_NE(FindProcessByName(name.c_str(), nullptr), 0u);
    manager.Api()->shutdown();
    EXPECT_EQ(WaitForSingleObject(info.Process(), 5000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(info.Process(), &exitCode);
    EXPECT_EQ(exitCode, 0u) << "ended by the adapter, not by its own timer (7)";
    TerminateProcess(info.Process(), 1);
}

}  // namespace
