// A fixture over the stand-in tracker in the test's own process, and recorders for its callbacks
// (plain functions without a context, as the library calls them).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "support/QuarvelSim.h"

namespace simtest {

// What the library delivered to the recording callbacks.
struct Received {
    std::mutex lock;
    std::vector<QvSample> samples;
    std::vector<QvTrackingStatus> statuses;  // fetched inside the sample callback
    std::vector<QvCalibrationPoint> points;
    QvFunctions* qv = nullptr;  // for calls made from inside a callback

    void Clear() {
        std::scoped_lock guard(lock);
        samples.clear();
        statuses.clear();
        points.clear();
    }
    size_t SampleCount() {
        std::scoped_lock guard(lock);
        return samples.size();
    }
    std::vector<QvCalibrationPoint> Points() {
        std::scoped_lock guard(lock);
        return points;
    }
};

inline Received gReceived;

inline std::int32_t QV_CALL RecordSample(QvSample sample) {
    QvTrackingStatus status{};
    bool hasStatus = gReceived.qv && gReceived.qv->qv_GetTrackingStatus(&status) == kQvOk;
    std::scoped_lock guard(gReceived.lock);
    gReceived.samples.push_back(sample);
    if (hasStatus)
        gReceived.statuses.push_back(status);
    return kQvOk;
}

inline std::int32_t QV_CALL RecordPoint(QvCalibrationPoint point) {
    std::scoped_lock guard(gReceived.lock);
    gReceived.points.push_back(point);
    return kQvOk;
}

class SimFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Loaded()) << "QuarvelAPI.dll is not beside the tests";
        sim.Run("reset; generator off");
        gReceived.Clear();
        gReceived.qv = &sim.qv;
    }
    void TearDown() override {
        sim.Run("reset");
        gReceived.qv = nullptr;
    }

    // Connected, with both recording callbacks registered.
    void ConnectAndListen() {
        ASSERT_TRUE(sim.StartAndConnect());
        ASSERT_EQ(qv.qv_SetSampleCallback(RecordSample), kQvOk);
        ASSERT_EQ(qv.qv_SetCalibrationCallback(RecordPoint), kQvOk);
    }

    QuarvelSim sim;
    QvFunctions& qv = sim.qv;
};

}  // namespace simtest
