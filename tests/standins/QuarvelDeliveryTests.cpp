// The stand-in's delivery of samples on a thread of its own: exact pushed samples, the status
// record that goes with each, the rule that clearing a callback waits for one in progress, and the
// generated gaze stream.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "SimFixture.h"

namespace {

using simtest::gReceived;
using simtest::SimFixture;

class QuarvelDelivery : public SimFixture {};

TEST_F(QuarvelDelivery, PushedSamplesArriveWholeOnlyWhileConnectedAndRegistered) {
    ASSERT_EQ(qv.qv_SetSampleCallback(simtest::RecordSample), kQvOk);
    ASSERT_TRUE(sim.Push(MakeQvSample(1000, 100.0, 200.0)));
    EXPECT_FALSE(sim.WaitDelivered(300)) << "no connection yet";
    EXPECT_EQ(gReceived.SampleCount(), 0u);

    ASSERT_TRUE(sim.StartAndConnect());
    ASSERT_TRUE(sim.WaitDelivered());
    ASSERT_EQ(gReceived.SampleCount(), 1u);
    QvSample expected = MakeQvSample(1000, 100.0, 200.0);
    EXPECT_EQ(std::memcmp(&gReceived.samples[0], &expected, sizeof expected), 0);

    // Unregistered: the next sample waits.
    ASSERT_EQ(qv.qv_SetSampleCallback(nullptr), kQvOk);
    ASSERT_TRUE(sim.Push(MakeQvSample(2000, 1.0, 2.0)));
    EXPECT_FALSE(sim.WaitDelivered(300));
    EXPECT_EQ(gReceived.SampleCount(), 1u);
}

TEST_F(QuarvelDelivery, TheStatusRecordMatchesTheSampleBeingDelivered) {
    ConnectAndListen();
    for (int64_t time : {5000, 6000, 7000}) {
        QvTrackingStatus status{};
        status.timestamp = time;
        status.leftEye.relativePositionZ = time / 1000.0;
        ASSERT_TRUE(sim.Push(MakeQvSample(time, 10.0, 20.0), &status));
    }
    ASSERT_TRUE(sim.WaitDelivered());
    // Fetched from inside the sample callback, on the library's thread.
    ASSERT_EQ(gReceived.statuses.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gReceived.statuses[i].timestamp, gReceived.samples[i].timestamp);
        EXPECT_EQ(gReceived.statuses[i].leftEye.relativePositionZ, gReceived.samples[i].timestamp / 1000.0);
    }
}

// A callback that takes its time, to be caught in progress.
HANDLE gEntered = nullptr;
std::atomic<int> gInside{0};
std::atomic<int> gCalls{0};

std::int32_t QV_CALL SlowSample(QvSample) {
    gInside = 1;
    gCalls += 1;
    SetEvent(gEntered);
    Sleep(300);
    gInside = 0;
    return kQvOk;
}

TEST_F(QuarvelDelivery, ClearingACallbackWaitsForTheOneInProgress) {
    gCalls = 0;  // counted afresh when the test is repeated
    gEntered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(sim.StartAndConnect());
    ASSERT_EQ(qv.qv_SetSampleCallback(SlowSample), kQvOk);
    ASSERT_TRUE(sim.Push(MakeQvSample(1, 5.0, 5.0)));
    ASSERT_TRUE(sim.Push(MakeQvSample(2, 5.0, 5.0)));
    ASSERT_EQ(WaitForSingleObject(gEntered, 5000), WAIT_OBJECT_0);

    ASSERT_EQ(qv.qv_SetSampleCallback(nullptr), kQvOk);
    EXPECT_EQ(gInside.load(), 0) << "returned while the callback still ran";
    int calls = gCalls.load();
    Sleep(400);
    EXPECT_EQ(gCalls.load(), calls) << "a callback ran after it was cleared";
    EXPECT_EQ(calls, 1);
    CloseHandle(gEntered);
}

TEST_F(QuarvelDelivery, GeneratedStreamLooksLikeEyes) {
    sim.Run("generator on; rate 100; seed 3; blink-interval 600");
    ConnectAndListen();
    Sleep(2000);
    ASSERT_EQ(qv.qv_SetSampleCallback(nullptr), kQvOk);
    std::vector<QvSample> samples = gReceived.samples;
    std::vector<QvTrackingStatus> statuses = gReceived.statuses;

    // About the rate asked for, in device-time order.
    ASSERT_GT(samples.size(), 120u);
    ASSERT_LT(samples.size(), 260u);
    int fixationSteps = 0, saccadeSteps = 0, blinkSamples = 0, openSamples = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const QvSample& s = samples[i];
        if (i > 0) {
            EXPECT_GT(s.timestamp, samples[i - 1].timestamp);
        }
        if (s.leftEye.gazeX == 0.0) {
            // A blink: both eyes missing altogether.
            EXPECT_EQ(s.rightEye.gazeX, 0.0);
            EXPECT_EQ(s.leftEye.eyePositionZ, 0.0);
            ++blinkSamples;
            continue;
        }
        ++openSamples;
        EXPECT_GT(s.leftEye.gazeX, 0.0);
        EXPECT_LT(s.leftEye.gazeX, 1920.0);
        EXPECT_GT(s.leftEye.gazeY, 0.0);
        EXPECT_LT(s.leftEye.gazeY, 1080.0);
        EXPECT_NEAR(s.leftEye.eyePositionZ, 600.0, 100.0);
        EXPECT_NEAR(s.rightEye.eyePositionX - s.leftEye.eyePositionX, 63.0, 0.001);
        if (i > 0 && samples[i - 1].leftEye.gazeX != 0.0) {
            double step = std::hypot(s.leftEye.gazeX - samples[i - 1].leftEye.gazeX,
                                     s.leftEye.gazeY - samples[i - 1].leftEye.gazeY);
            if (step < 25.0)
                ++fixationSteps;
            if (step > 60.0)
                ++saccadeSteps;
        }
    }
    EXPECT_GT(fixationSteps, openSamples * 7 / 10) << "mostly fixations";
    EXPECT_GT(saccadeSteps, 0) << "and some saccades";
    EXPECT_GT(blinkSamples, 0) << "and blinks";
    // Every status record rates the position inside the range.
    for (const QvTrackingStatus& status : statuses)
        EXPECT_LT(std::fabs(status.bothEyes.positionRatingX), 1.0);
}

}  // namespace
