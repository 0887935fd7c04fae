// The manager with its real worker thread and the real clock: samples in, notices out, and an
// orderly end that shuts the tracker interface down.
#include <gtest/gtest.h>

#include "FakeTrackerApi.h"
#include "GazeTestSupport.h"

namespace {

using namespace gazetest;

constexpr DWORD kWaitMs = 5000;

// A sample received right now, on a device clock that advances with the calls.
GazeSample FreshSample(int64_t deviceTime, const Vector2<double>& point) {
    GazeSample sample = GazeAt(0, point);
    sample.deviceTime = deviceTime;
    sample.receiveTime = Time::Now();
    return sample;
}

TEST(TrackerWorker, EverySampleLeadsToAPassAndANotice) {
    ApiLife life;
    {
        EyeTracker tracker;
        tracker.smoothing = 0.0;
        ListenerProbe probe;
        probe.Subscribe(tracker);
        tracker.SetApi(std::make_unique<FakeTrackerApi>(&life));
        EXPECT_EQ(life.initializeCalls, 1);

        ASSERT_TRUE(tracker.StartWorker());
        // The events start signalled: the first pass runs at once, on empty buffers.
        ASSERT_TRUE(probe.Wait(kWaitMs));

        tracker.OnGazeSample(FreshSample(1'000'000, {640.0, 360.0}));
        Vector2<double> gaze;
        for (int i = 0; i < 100 && !tracker.GetGazePoint(gaze); ++i)
            probe.Wait(50);
        ASSERT_TRUE(tracker.GetGazePoint(gaze));
        EXPECT_DOUBLE_EQ(gaze.x, 640.0);
        EXPECT_DOUBLE_EQ(gaze.y, 360.0);

        // A hold wakes the worker without a sample.
        while (probe.Wait(100)) {
        }
        tracker.idleDelayMs = 60'000;
        tracker.StartUserMouseHold();
        EXPECT_TRUE(probe.Wait(kWaitMs));
        EXPECT_TRUE(tracker.IsUserMouseHoldActive());

        // The manager's end joins the worker and shuts the interface down once more.
        tracker.listeners.Remove(&probe);
    }
    EXPECT_EQ(life.shutdownCalls, 1);
    EXPECT_TRUE(life.deleted);
}

TEST(TrackerWorker, ReplacingTheInterfaceShutsTheOldOneDown) {
    ApiLife first, second;
    EyeTracker tracker;
    tracker.SetApi(std::make_unique<FakeTrackerApi>(&first));
    EyeTrackerAPI* current = tracker.Api();
    tracker.SetApi(std::unique_ptr<EyeTrackerAPI>(current));  // the same interface: nothing happens
    EXPECT_EQ(first.initializeCalls, 1);
    EXPECT_EQ(first.shutdownCalls, 0);

    tracker.SetApi(std::make_unique<FakeTrackerApi>(&second));
    EXPECT_EQ(first.shutdownCalls, 1);
    EXPECT_TRUE(first.deleted);
    EXPECT_EQ(second.initializeCalls, 1);
    tracker.SetApi(nullptr);
    EXPECT_TRUE(second.deleted);
    EXPECT_EQ(tracker.Api(), nullptr);
}

}  // namespace
