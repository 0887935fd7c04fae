// The tracker manager's intake, state and getters, on a manager of the test's own with a clock the
// test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GazeTestSupport.h"

namespace {

using namespace gazetest;

const Vector2<double> kLeft(100.0, 200.0);
const Vector2<double> kRight(110.0, 220.0);

// NaN compares unequal to itself, so EXPECT_DOUBLE_EQ could not pass for a missing point. An
// expected point with NaN therefore asks for NaN in both coordinates of the actual one and skips
// the numeric comparison.
void ExpectPoint(const Vector2<double>& actual, const Vector2<double>& expected, const std::string& what) {
    if (expected.HasNaN()) {
        EXPECT_TRUE(std::isnan(actual.x) && std::isnan(actual.y)) << what << ": " << actual.x << ", " << actual.y;
        return;
    }
    EXPECT_DOUBLE_EQ(actual.x, expected.x) << what;
    EXPECT_DOUBLE_EQ(actual.y, expected.y) << what;
}

// GoogleTest builds a new fixture object for every TEST_F, so a test's changes to tracker and now
// do not reach the next test.
class EyeTrackerTest : public ::testing::Test, public ManagerFixture {};

TEST_F(EyeTrackerTest, CombinesAndSmoothsTheEyes) {
    struct Case {
        const char* name;
        double smoothing;
        std::vector<GazeSample> before;  // fed first, at t < 100 ms
        Vector2<double> left, right;     // the sample under test, at t = 100 ms
        Vector2<double> expectLeft, expectRight, expectCombined;
        bool countsValid;
        bool becomesLastValid;
    };
    const Vector2<double> p100(100.0, 100.0);
    const Vector2<double> p200(200.0, 100.0);
    // Each coordinate moves 0.495 of the way from the new value to the previous one: 200 - 0.495 *
    // 100 = 150.5 for x, while y is 100 in both and stays.
    const Vector2<double> smoothed(150.5, 100.0);  // a = 0.495 towards (100, 100)
    // clang-format off
    const Case cases[] = {
        {"both eyes", 0.0, {}, kLeft, kRight, kLeft, kRight, {105.0, 210.0}, true, true},
        {"left eye only", 0.0, {}, kLeft, kNoGaze, kLeft, kNoGaze, kLeft, true, true},
        {"right eye only", 0.0, {}, kNoGaze, kRight, kNoGaze, kRight, kRight, true, true},
        {"a zero coordinate makes an eye unusable", 0.0, {}, {0.0, 200.0}, kRight, {0.0, 200.0}, kRight, kRight,
         true, true},
        {"no usable eye takes the right eye as it is", 0.0, {}, {0.0, 200.0}, kNoGaze, {0.0, 200.0}, kNoGaze,
         kNoGaze, false, false},
        {"no usable eye, right eye with a zero", 0.0, {}, kNoGaze, {0.0, 300.0}, kNoGaze, {0.0, 300.0},
         {0.0, 300.0}, false, false},
        {"smoothing towards the last usable sample", 0.5, {GazeAt(0, p100)}, p200, p200, smoothed, smoothed,
         smoothed, true, true},
        {"the first sample of an empty buffer is not smoothed", 0.5, {}, p200, p200, p200, p200, p200, true, true},
        {"an unusable sample between is passed over", 0.5, {GazeAt(0, p100), GazeAt(50'000, kNoGaze)}, p200, p200,
         smoothed, smoothed, smoothed, true, true},
        {"an eye without a previous value is not smoothed", 0.5, {EyesAt(0, p100, kNoGaze)}, p200, p200, smoothed,
         p200, smoothed, true, true},
        {"an unusable eye is not smoothed", 0.5, {GazeAt(0, p100)}, kNoGaze, p200, kNoGaze, smoothed, smoothed,
         true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's tracker, so a case starts with empty buffers and its first sample
        // has nothing to be smoothed towards. The clock is still the fixture's now, read through
        // this.
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = c.smoothing;
        for (const GazeSample& sample : c.before)
            tracker.OnGazeSample(sample);
        // The samples fed first have already been counted, so the checks below compare differences
        // and see the sample under test alone.
        EyeTracker::BufferCounts before = tracker.GetBufferCounts();
        int32_t msSinceValidBefore = tracker.GetMsSinceValidGaze();

        now = ReceiveAtMs(100);
        tracker.OnGazeSample(EyesAt(100'000, c.left, c.right));

        GazeSample stored;
        ASSERT_TRUE(tracker.GetLatestSample(stored));
        ExpectPoint(stored.leftRaw, c.left, "leftRaw");
        ExpectPoint(stored.rightRaw, c.right, "rightRaw");
        ExpectPoint(stored.left, c.expectLeft, "left");
        ExpectPoint(stored.right, c.expectRight, "right");
        ExpectPoint(stored.combined, c.expectCombined, "combined");
        ExpectPoint(stored.corrected, c.expectCombined, "corrected");

        EyeTracker::BufferCounts after = tracker.GetBufferCounts();
        EXPECT_EQ(after.validCount - before.validCount, c.countsValid ? 1 : 0);
        EXPECT_EQ(after.invalidCount - before.invalidCount, c.countsValid ? 0 : 1);
        // The last valid sample is the one received now (0 ms ago) or an older one.
        if (c.becomesLastValid)
            EXPECT_EQ(tracker.GetMsSinceValidGaze(), 0);
        else
            EXPECT_EQ(tracker.GetMsSinceValidGaze(), msSinceValidBefore < 0 ? -1 : msSinceValidBefore + 100);
    }
}

// The order is what matters here. The intake has to empty the buffers before it smooths and stores
// the new sample; with the old samples still there, smoothing towards (800, 300) would turn (400,
// 400) into (598, 350.5).
TEST_F(EyeTrackerTest, ABackwardsDeviceClockClearsEveryBufferBeforeTheSampleIsStored) {
    tracker.blinkMinMs = 100;
    tracker.blinkMaxMs = 1100;
    // A fixation, a blink of 300 ms and a second fixation: every result of a pass is filled.
    std::vector<GazeSample> samples;
    for (int64_t ms = 0; ms <= 150; ms += 10)
        samples.push_back(GazeAt(ms * 1000, {300.0, 300.0}));
    for (int64_t ms = 160; ms <= 450; ms += 10)
        samples.push_back(GazeAt(ms * 1000, kNoGaze));
    for (int64_t ms = 460; ms <= 610; ms += 10)
        samples.push_back(GazeAt(ms * 1000, {800.0, 300.0}));
    tracker.OnTrackingStatus(TrackingStatus());
    FeedAndPass(samples);
    tracker.smoothing = 0.5;
    Vector2<double> gaze;
    BlinkEvent blink;
    // Without these results in place, the checks for emptiness after the restart would pass
    // without proving anything. The two fixations are 500 px apart and so do not merge.
    ASSERT_TRUE(tracker.GetGazePoint(gaze));
    ASSERT_TRUE(tracker.GetBlink(blink));
    ASSERT_EQ(tracker.GetFixations().size(), 2u);

    // The tracker restarted: its clock is back near zero.
    GazeSample restarted = EyesAt(620'000, {400.0, 400.0}, {400.0, 400.0});
    // The device clock alone falls back; the receive time goes on to 620 ms. The restart is
    // recognised because 1,000 lies below the oldest buffered device time, which is 4,000,000,000.
    restarted.deviceTime = 1000;
    tracker.OnGazeSample(restarted);

    EyeTracker::BufferCounts counts = tracker.GetBufferCounts();
    EXPECT_EQ(counts.samples, 1u);
    EXPECT_EQ(counts.validCount, 1);
    EXPECT_EQ(counts.invalidCount, 0);
    EXPECT_EQ(counts.statuses, 0u);
    // No pass has run since the restart, so the intake itself must drop the results of the last
    // pass.
    EXPECT_TRUE(tracker.GetFixations().empty());
    EXPECT_FALSE(tracker.GetBlink(blink));
    EXPECT_FALSE(tracker.GetGazePoint(gaze));
    GazeSample stored;
    ASSERT_TRUE(tracker.GetLatestSample(stored));
    ExpectPoint(stored.combined, {400.0, 400.0}, "stored unsmoothed");
}

// A late sample that falls between the oldest and the newest is kept rather than taken for a
// restart, because the comparison is made with the oldest device time and not the newest.
TEST_F(EyeTrackerTest, OnlyADeviceTimeBelowTheOldestSampleCountsAsARestart) {
    struct Case {
        const char* name;
        // Replaces the device time of the third sample. The value -5 read as unsigned is 2^64 - 5,
        // far above the oldest time, so it clears nothing.
        int64_t deviceTime;
        bool clears;
    };
    // Buffered: device times 4,000,000,000 (oldest) and 4,000,200,000 (newest).
    const Case cases[] = {
        {"below the oldest", kDeviceStartUs - 1, true},
        {"equal to the oldest", kDeviceStartUs, false},
        {"between oldest and newest", kDeviceStartUs + 100'000, false},
        {"negative, which is huge unsigned", -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        tracker.OnGazeSample(GazeAt(0, kLeft));
        tracker.OnGazeSample(GazeAt(200'000, kLeft));
        GazeSample next = GazeAt(300'000, kRight);
        next.deviceTime = c.deviceTime;
        tracker.OnGazeSample(next);
        EXPECT_EQ(tracker.GetBufferCounts().samples, c.clears ? 1u : 3u);
    }
}

TEST_F(EyeTrackerTest, SetStateFiresOnlyOnAChange) {
    ListenerProbe probe;
    probe.Subscribe(tracker);
    tracker.SetState(EyeTracker::Connecting1);
    EXPECT_EQ(probe.Notices(), 1);
    tracker.SetState(EyeTracker::Connecting1);
    EXPECT_EQ(probe.Notices(), 1);
    tracker.SetState(EyeTracker::Tracking);
    EXPECT_EQ(probe.Notices(), 2);
    EXPECT_EQ(tracker.GetState(), EyeTracker::Tracking);
}

TEST_F(EyeTrackerTest, EachStateHasItsTextAndSeverity) {
    struct Case {
        int32_t state;
        unsigned textId;  // 0: the empty literal text
        int32_t severity;
    };
    // States 0 and 3 have no text and severity 0, and so do values outside 0 to 17, tried here
    // with 18 and -1.
    const Case cases[] = {
        {0, 0, 0},     {1, 1088, 3},  {2, 1089, 3},  {3, 0, 0},     {4, 1092, 3},  {5, 1130, 3},  {6, 1091, 3},
        {7, 1093, 3},  {8, 1094, 3},  {9, 1097, 2},  {10, 1095, 2}, {11, 1129, 2}, {12, 1096, 3}, {13, 1098, 2},
        {14, 1099, 2}, {15, 1100, 2}, {16, 1101, 3}, {17, 1102, 1}, {18, 0, 0},    {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tracker.SetState(c.state);
        LocalizedText text = tracker.GetStateText();
        EXPECT_EQ(text.ResourceId(), c.textId);
        if (c.textId == 0) {
            EXPECT_TRUE(text.IsEmpty());
        }
        EXPECT_EQ(tracker.GetStateSeverity(), c.severity);
    }
}

TEST_F(EyeTrackerTest, TheUserMouseHoldRunsUntilItsDeadlineHasPassed) {
    // Without a delay there is no hold.
    tracker.StartUserMouseHold();
    EXPECT_FALSE(tracker.IsUserMouseHoldActive());

    tracker.idleDelayMs = 500;
    tracker.SetActivationMethodFlags(EyeTracker::kActivateByBlink);
    tracker.StartUserMouseHold();
    // The hold is one more bit in the same flags as the activation method, so starting it must add
    // its bit and leave the method's bit in place.
    EXPECT_EQ(tracker.activationFlags.load(), EyeTracker::kActivateByBlink | EyeTracker::kUserMouseHold);

    // Every call pushes the deadline to now + 500 ms.
    now = now + 300;
    // With the first call at T, the deadline was T + 500. This call at T + 300 moves it to T +
    // 800, so the check at T + 800 fails if the first deadline is still in force.
    tracker.StartUserMouseHold();
    now = now + 500;  // exactly the deadline: not yet over
    tracker.RunPass();
    EXPECT_TRUE(tracker.IsUserMouseHoldActive());

    // Changing the method keeps the hold.
    tracker.SetActivationMethodFlags(EyeTracker::kActivateBySwitch);
    EXPECT_EQ(tracker.activationFlags.load(), EyeTracker::kActivateBySwitch | EyeTracker::kUserMouseHold);

    now = now + 1;
    tracker.RunPass();
    EXPECT_FALSE(tracker.IsUserMouseHoldActive());
    EXPECT_EQ(tracker.activationFlags.load(), EyeTracker::kActivateBySwitch);
}

TEST_F(EyeTrackerTest, OneSwitchRequestIsTakenOnce) {
    EXPECT_FALSE(tracker.TakeSwitchActivation());
    // A request returns true when it is new and false when one is already pending, so two presses
    // before a take give one activation.
    EXPECT_TRUE(tracker.RequestSwitchActivation());
    EXPECT_FALSE(tracker.RequestSwitchActivation());
    EXPECT_TRUE(tracker.TakeSwitchActivation());
    EXPECT_FALSE(tracker.TakeSwitchActivation());
    EXPECT_EQ(tracker.switchRequest.load(), 0);
}

// A key pressed while no control was under the gaze must not fire the control dwelt on later.
TEST_F(EyeTrackerTest, ASwitchRequestNoControlTookLapsesAndIsUsedUp) {
    struct Case {
        const char* name;
        int takenAfterMs;
        bool activates;
    };
    const Case cases[] = {
        {"taken at once", 0, true},
        {"taken at the end of its lifetime", 1000, true},
        {"taken too late", 1001, false},
        {"taken minutes later", 5 * 60 * 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager, so this true result also shows that the previous case left
        // nothing pending, even where its request had lapsed.
        EXPECT_TRUE(tracker.RequestSwitchActivation());
        now = now + c.takenAfterMs;
        EXPECT_EQ(tracker.TakeSwitchActivation(), c.activates);
        EXPECT_EQ(tracker.switchRequest.load(), 0) << "used up either way";
    }

    // A new press renews a pending request, and its lifetime counts from the new press.
    EXPECT_TRUE(tracker.RequestSwitchActivation());
    now = now + 900;
    EXPECT_FALSE(tracker.RequestSwitchActivation());
    now = now + 900;
    // The take comes 1,800 ms after the first press but 900 ms after the second. It succeeds
    // because the second press, though reported as false, restarted the lifetime.
    EXPECT_TRUE(tracker.TakeSwitchActivation());
}

TEST_F(EyeTrackerTest, FixationAtGazeComparesTheGazeWithTheFixationsFirstPoint) {
    struct Case {
        const char* name;
        std::optional<Vector2<double>> newestGaze;  // none: the gaze has no value
        bool found;
    };
    // The limit of 60 px is inclusive. Without a gaze point there is nothing to compare, and the
    // fixation is returned as found.
    const Case cases[] = {
        {"gaze on the fixation", Vector2<double>(520.0, 500.0), true},
        {"60 px away", Vector2<double>(560.0, 500.0), true},
        {"61 px away", Vector2<double>(500.0, 561.0), false},
        {"no gaze point", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = 0.0;
        // A fixation at (500, 500) that ended more than 300 ms before the newest sample, so the gaze
        // point comes from the newest sample alone.
        for (int64_t ms = 0; ms <= 40; ms += 10)
            tracker.OnGazeSample(GazeAt(ms * 1000, {500.0, 500.0}));
        // A single sample is too few for a fixation of its own, so the one at (500, 500) stays the
        // last, while this sample, 960 ms younger, decides the gaze point.
        tracker.OnGazeSample(GazeAt(1'000'000, c.newestGaze.value_or(kNoGaze)));
        now = ReceiveAtMs(1000);
        tracker.RunPass();

        Vector2<double> gaze;
        EXPECT_EQ(tracker.GetGazePoint(gaze), c.newestGaze.has_value());
        Fixation fixation;
        ASSERT_TRUE(tracker.GetLastFixation(fixation));
        EXPECT_EQ(tracker.GetFixationAtGaze(fixation), c.found);
    }
    Fixation none;
    // The fixture's own manager has had no samples. Missing gaze alone gives true in the cases
    // above, so it is the missing fixation that gives false here.
    EXPECT_FALSE(tracker.GetFixationAtGaze(none));
}

TEST_F(EyeTrackerTest, GettersReportMissingData) {
    GazeSample sample;
    EXPECT_FALSE(tracker.GetLatestSample(sample));
    Fixation fixation;
    EXPECT_FALSE(tracker.GetLastFixation(fixation));
    BlinkEvent blink;
    EXPECT_FALSE(tracker.GetBlink(blink));
    // -1 means that there is no such sample. A sample received after now also gives a negative
    // age, as the -150 below shows, so a negative result is not proof of missing data.
    EXPECT_EQ(tracker.GetMsSinceValidGaze(), -1);
    EXPECT_EQ(tracker.GetMsSinceLatestSample(), -1);

    TrackingStatus status = tracker.GetTrackingStatus();
    EXPECT_TRUE(status.left.relativePosition.IsAllNaN());
    EXPECT_TRUE(status.both.positionRating.IsAllNaN());
    EXPECT_EQ(status.colour, Color32i(128, 128, 128, 255));

    // An unusable sample is buffered but is no valid gaze.
    now = ReceiveAtMs(250);
    Feed(GazeAt(0, kNoGaze));
    EXPECT_EQ(tracker.GetMsSinceValidGaze(), -1);
    EXPECT_EQ(tracker.GetMsSinceLatestSample(), 250);
    Feed(GazeAt(400'000, kLeft));  // received after "now"
    EXPECT_EQ(tracker.GetMsSinceLatestSample(), -150);
    EXPECT_EQ(tracker.GetMsSinceValidGaze(), -150);
}

// The status colour is carried from record to record, so the fading done by the passes goes on
// without a jump when a new record arrives.
TEST_F(EyeTrackerTest, ANewStatusRecordInheritsTheNewestColour) {
    TrackingStatus status;
    status.deviceTime = kDeviceStartUs;
    status.colour = Color32i(1, 2, 3, 4);  // the adapter's colour is never kept
    tracker.OnTrackingStatus(status);
    EXPECT_EQ(tracker.GetTrackingStatus().colour, Color32i(128, 128, 128, 255));

    // A pass moves the colour towards red (no rating); the next record starts from there.
    Feed(GazeAt(0, kLeft));
    tracker.RunPass();
    Color32i moved = tracker.GetTrackingStatus().colour;
    // If the pass left the colour at grey, the comparison after the next record would hold without
    // any inheritance.
    EXPECT_NE(moved, Color32i(128, 128, 128, 255));
    tracker.OnTrackingStatus(status);
    EXPECT_EQ(tracker.GetTrackingStatus().colour, moved);
}

TEST_F(EyeTrackerTest, TheCalibrationPointIsKeptAsOneRecord) {
    tracker.OnCalibrationPoint(3, 960, 540);
    EyeTracker::CalibrationPoint point = tracker.GetLastCalibrationPoint();
    EXPECT_EQ(point.number, 3);
    EXPECT_EQ(point.x, 960);
    EXPECT_EQ(point.y, 540);
    tracker.SetLastCalibrationPointNumber(0);
    point = tracker.GetLastCalibrationPoint();
    EXPECT_EQ(point.number, 0);
    EXPECT_EQ(point.x, 960);
}

TEST_F(EyeTrackerTest, TakingBackAnEndedPointKeepsAReportWrittenSinceThen) {
    tracker.OnCalibrationPoint(-1, 0, 0);
    // The number is replaced if it still equals the first argument, and the result says whether
    // that happened. Comparing and writing must be one step, so that a report arriving in between
    // is not lost.
    EXPECT_TRUE(tracker.ReplaceLastCalibrationPointNumber(-1, 0));
    EXPECT_EQ(tracker.GetLastCalibrationPoint().number, 0);

    tracker.OnCalibrationPoint(-1, 0, 0);
    tracker.OnCalibrationPoint(2, 100, 200);  // between the reader's read and its write
    EXPECT_FALSE(tracker.ReplaceLastCalibrationPointNumber(-1, 0));
    EXPECT_EQ(tracker.GetLastCalibrationPoint().number, 2);
}

}  // namespace
