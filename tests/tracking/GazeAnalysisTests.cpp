// The worker's pass over crafted buffers: pruning, fixations, blinks, the filtered gaze point and
// the status colour. Samples are fed through the manager's intake with smoothing off, so each
// sample's corrected gaze is the point given.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "FakeTrackerApi.h"
#include "GazeTestSupport.h"
#include "support/HeapCount.h"

namespace {

using namespace gazetest;

// Samples every stepMs from startMs, taking the points in turn.
std::vector<GazeSample> Series(int64_t startMs, int64_t stepMs, int count, std::vector<Vector2<double>> points) {
    // The points repeat in turn: three samples of {a, b} from 0 ms in steps of 10 are a at 0, b at
    // 10 and a at 20 ms. The list must not be empty, or the remainder divides by zero.
    std::vector<GazeSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(GazeAt((startMs + i * stepMs) * 1000, points[i % points.size()]));
    return samples;
}

std::vector<GazeSample> Join(std::initializer_list<std::vector<GazeSample>> parts) {
    std::vector<GazeSample> joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The same samples received later, as after a jump of the system clock.
std::vector<GazeSample> ReceivedLater(std::vector<GazeSample> samples, int64_t shiftMs) {
    // The device time stays as it is, so the sample order and the pruning see no jump; only what
    // is measured on the receive clock changes.
    for (GazeSample& sample : samples)
        sample.receiveTime = sample.receiveTime + static_cast<int>(shiftMs);
    return samples;
}

// The same samples on a receive clock that runs at a different rate from the device clock
// (factor 0: all received in one burst), so a step that reads the wrong clock shows.
std::vector<GazeSample> ReceivedAtRate(std::vector<GazeSample> samples, int64_t factor) {
    // Computed afresh from the device time, so an earlier shift is lost. With factor 2, a sample
    // at 150 ms of device time is received at 300 ms.
    for (GazeSample& sample : samples)
        sample.receiveTime = ReceiveAt((sample.deviceTime - kDeviceStartUs) * factor);
    return samples;
}

class GazeAnalysisTest : public ::testing::Test, public ManagerFixture {};

TEST_F(GazeAnalysisTest, PruningKeepsFiveSecondsOfDeviceTimeAndItsCounters) {
    struct Case {
        const char* name;
        bool oldestUsable;
        int32_t validLeft, invalidLeft;
    };
    const Case cases[] = {
        {"a usable sample leaves", true, 1, 1},
        {"an unusable sample leaves", false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = 0.0;
        // 5,000,001 us and exactly 5,000,000 us before the newest.
        const Vector2<double> p(500.0, 500.0);
        // The two oldest samples are of opposite kinds, so taking the wrong one off the counters
        // shows. Three samples with a usable oldest count 2 valid and 1 invalid; once it leaves, 1
        // and 1 remain.
        tracker.OnGazeSample(GazeAt(0, c.oldestUsable ? p : kNoGaze));
        tracker.OnGazeSample(GazeAt(1, c.oldestUsable ? kNoGaze : p));
        tracker.OnGazeSample(GazeAt(5'000'001, p));
        for (int64_t t : {0, 1, 5'000'001}) {
            TrackingStatus status;
            status.deviceTime = kDeviceStartUs + t;
            tracker.OnTrackingStatus(status);
        }
        tracker.RunPass();

        EyeTracker::BufferCounts counts = tracker.GetBufferCounts();
        // The limit is inclusive: 5,000,001 us before the newest is dropped and exactly 5,000,000
        // us stays, for samples as for status records.
        EXPECT_EQ(counts.samples, 2u);
        EXPECT_EQ(counts.validCount, c.validLeft);
        EXPECT_EQ(counts.invalidCount, c.invalidLeft);
        EXPECT_EQ(counts.statuses, 2u);
    }
}

// At 250 Hz the buffer holds about 1,250 samples; taking the newest and dropping the oldest at
// every pass must neither allocate nor lose what the pass reads.
TEST_F(GazeAnalysisTest, ASteadyStreamIsBufferedAndPrunedWithoutAllocating) {
    constexpr int64_t kStepUs = 4000;
    const Vector2<double> left(300.0, 400.0);
    const Vector2<double> right(900.0, 400.0);
    int64_t t = 0;
    // Gaze that rests on one place, then the other, with the eyes closed for 160 ms in between.
    auto feed = [&](int count) {
        for (int i = 0; i < count; ++i, t += kStepUs) {
            // Position within the current second. From 840 ms to its end the eyes are closed,
            // which is 40 of 250 samples; the place looked at alternates from one second to the
            // next.
            int64_t phase = (t / 1000) % 1000;
            now = ReceiveAt(t);
            tracker.OnGazeSample(GazeAt(t, phase >= 840 ? kNoGaze : ((t / 1000) % 2000 < 1000 ? left : right)));
            if (i % 25 == 0) {
                TrackingStatus status;
                status.deviceTime = kDeviceStartUs + t;
                status.receiveTime = now;
                tracker.OnTrackingStatus(status);
            }
            tracker.RunPass();
        }
    };
    feed(7 * 250);  // past the first pruning, and the buffers at their usual size

    uint64_t before = test_heap::AllocationsOnThisThread();
    feed(5 * 250);
    EXPECT_EQ(test_heap::AllocationsOnThisThread() - before, 0u);

    EyeTracker::BufferCounts counts = tracker.GetBufferCounts();
    EXPECT_EQ(counts.samples, 1251u);  // the newest and five seconds before it, both ends kept
    EXPECT_EQ(counts.validCount + counts.invalidCount, 1251);
    EXPECT_EQ(counts.invalidCount, 5 * 40 + 1);  // 40 a second, and the oldest kept (6,996 ms)
    // Status records come every 100 ms, the last at 11,900 ms. Five seconds back from that one is
    // 6,900 ms, and both ends stay: 51. Measured from the newest sample at 11,996 ms there would
    // be 50.
    EXPECT_EQ(counts.statuses, 51u);
    GazeSample latest;
    ASSERT_TRUE(tracker.GetLatestSample(latest));
    EXPECT_EQ(latest.deviceTime, kDeviceStartUs + t - kStepUs);
    EXPECT_FALSE(tracker.GetFixations().empty());
}

struct ExpectedFixation {
    Vector2<double> first, centre, last;
    int64_t startMs, endMs;
    // The count is the number of points averaged, which stops at 50 within one group. The duration
    // leaves out the gap between merged groups, so it can be less than endMs - startMs.
    int32_t count, durationMs;
};

void ExpectFixations(const std::vector<Fixation>& actual, const std::vector<ExpectedFixation>& expected) {
    // A fatal failure in a helper returns from the helper alone; here it keeps the loop from
    // reading past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("fixation " + std::to_string(i));
        const Fixation& a = actual[i];
        const ExpectedFixation& e = expected[i];
        EXPECT_DOUBLE_EQ(a.first.x, e.first.x);
        EXPECT_DOUBLE_EQ(a.first.y, e.first.y);
        EXPECT_NEAR(a.centre.x, e.centre.x, 1e-9);
        EXPECT_NEAR(a.centre.y, e.centre.y, 1e-9);
        EXPECT_DOUBLE_EQ(a.last.x, e.last.x);
        EXPECT_DOUBLE_EQ(a.last.y, e.last.y);
        EXPECT_EQ(a.start, ReceiveAtMs(e.startMs));
        EXPECT_EQ(a.end, ReceiveAtMs(e.endMs));
        EXPECT_EQ(a.count, e.count);
        EXPECT_EQ(a.durationMs, e.durationMs);
    }
}

// A sample joins the open group while it lies within 60 px of the group's first point, not of its
// centre. A group needs three samples to count. An unusable run is measured from the last usable
// sample to the last unusable one: 120,000 - 20,000 us keeps the group open, 120,001 - 20,000
// closes it.
TEST_F(GazeAnalysisTest, FixationsGroupCloseUsableSamples) {
    const Vector2<double> a(500.0, 500.0);
    // 55 points: the first 50 from 500 to 524.5, then five more up to 534.
    std::vector<Vector2<double>> drifting;
    // All 55 points lie within 34 px of the first, so they form one group. The mean of the first
    // 50 is 500 + 24.5 * 0.5 = 512.25; averaging all 55 would give about 514.05.
    for (int i = 0; i < 55; ++i)
        drifting.push_back({i < 50 ? 500.0 + i * 0.5 : 530.0 + (i - 50), 500.0});

    struct Case {
        const char* name;
        std::vector<GazeSample> samples;
        std::vector<ExpectedFixation> expected;
    };
    // Three points with centre 540 and three with centre 569 merge to 554.5, and the durations add
    // up to 20 + 20 = 40 ms. The centres must be less than 30 px apart and the gap below 200,000
    // ms on the receive clock. With a shift of 199,989 ms, the second group starts at 200,019,
    // which is 199,999 after the first ended at 20.
    const Case cases[] = {
        {"two samples are too few", Series(0, 10, 2, {a}), {}},
        {"three samples within 60 px",
         Series(0, 10, 3, {a, {530.0, 500.0}, {560.0, 500.0}}),
         {{a, {530.0, 500.0}, {560.0, 500.0}, 0, 20, 3, 20}}},
        {"61 px from the first point starts a new group, however close to the centre",
         Series(0, 10, 6, {a, {530.0, 500.0}, {540.0, 500.0}, {561.0, 500.0}, {561.0, 500.0}, {565.0, 500.0}}),
         {{a, {1570.0 / 3, 500.0}, {540.0, 500.0}, 0, 20, 3, 20},
          {{561.0, 500.0}, {1687.0 / 3, 500.0}, {565.0, 500.0}, 30, 50, 3, 20}}},
        {"an unusable run of 100,000 us keeps the group open",
         Join({Series(0, 10, 3, {a}), {GazeAt(60'000, kNoGaze), GazeAt(120'000, kNoGaze), GazeAt(130'000, a)}}),
         {{a, a, a, 0, 130, 4, 130}}},
        // The two groups then merge; the gap between them does not count in the duration.
        {"an unusable run of 100,001 us closes the group",
         Join({Series(0, 10, 3, {a}), {GazeAt(60'000, kNoGaze), GazeAt(120'001, kNoGaze)}, Series(130, 10, 3, {a})}),
         {{a, a, a, 0, 150, 6, 40}}},
        {"the unusable run is measured on the device clock",
         ReceivedAtRate(
             Join({Series(0, 10, 3, {a}), {GazeAt(60'000, kNoGaze), GazeAt(120'000, kNoGaze), GazeAt(130'000, a)}}),
             10),
         {{a, a, a, 0, 1300, 4, 1300}}},
        {"times and durations come from the receive clock",
         ReceivedAtRate(Join({Series(0, 10, 3, {a}), {GazeAt(120'001, kNoGaze)}, Series(130, 10, 3, {a})}), 2),
         {{a, a, a, 0, 300, 6, 80}}},
        {"only the first 50 points are averaged",
         Series(0, 10, 55, drifting),
         {{a, {512.25, 500.0}, {534.0, 500.0}, 0, 540, 50, 540}}},
        {"centres 29 px apart merge",
         Series(0, 10, 6, {a, {560.0, 500.0}, {560.0, 500.0}, {569.0, 500.0}, {569.0, 500.0}, {569.0, 500.0}}),
         {{a, {554.5, 500.0}, {569.0, 500.0}, 0, 50, 6, 40}}},
        {"centres 30 px apart stay apart",
         Series(0, 10, 6, {a, {560.0, 500.0}, {560.0, 500.0}, {570.0, 500.0}, {570.0, 500.0}, {570.0, 500.0}}),
         {{a, {540.0, 500.0}, {560.0, 500.0}, 0, 20, 3, 20},
          {{570.0, 500.0}, {570.0, 500.0}, {570.0, 500.0}, 30, 50, 3, 20}}},
        {"a gap of 199,999 ms between close fixations merges",
         Join({Series(0, 10, 3, {a, {560.0, 500.0}, {560.0, 500.0}}),
               ReceivedLater(Series(30, 10, 3, {{569.0, 500.0}}), 199'989)}),
         {{a, {554.5, 500.0}, {569.0, 500.0}, 0, 200'039, 6, 40}}},
        {"a gap of 200,000 ms does not",
         Join({Series(0, 10, 3, {a, {560.0, 500.0}, {560.0, 500.0}}),
               ReceivedLater(Series(30, 10, 3, {{569.0, 500.0}}), 199'990)}),
         {{a, {540.0, 500.0}, {560.0, 500.0}, 0, 20, 3, 20},
          {{569.0, 500.0}, {569.0, 500.0}, {569.0, 500.0}, 200'020, 200'040, 3, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pass can keep the fixation found by an earlier pass, so each case gets a new manager
        // and a single pass over the full buffer.
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = 0.0;
        for (const GazeSample& sample : c.samples)
            tracker.OnGazeSample(sample);
        tracker.RunPass();
        ExpectFixations(tracker.GetFixations(), c.expected);
    }
}

// While one fixation reaches from the oldest to the newest sample, the pass leaves the earlier
// result alone, so its count and end lag behind the samples. Readers must not take end for the
// time of the newest sample.
TEST_F(GazeAnalysisTest, AFixationFillingTheBufferKeepsItsFirstShape) {
    const Vector2<double> a(500.0, 500.0);
    FeedAndPass(Series(0, 10, 3, {a}));
    ExpectFixations(tracker.GetFixations(), {{a, a, a, 0, 20, 3, 20}});

    // Still one fixation from the oldest to the newest sample: the previous pass's one stays.
    FeedAndPass({GazeAt(30'000, a)});
    ExpectFixations(tracker.GetFixations(), {{a, a, a, 0, 20, 3, 20}});

    // The newest sample lies elsewhere: the fixation no longer ends at the newest sample.
    FeedAndPass({GazeAt(40'000, {900.0, 500.0})});
    ExpectFixations(tracker.GetFixations(), {{a, a, a, 0, 30, 4, 30}});
}

// The fixation starts at 10 ms and the buffer at 0 ms, so it does not fill the buffer and the
// second pass computes it again, with a count of 4.
TEST_F(GazeAnalysisTest, AFixationAfterAnUnusableOldestSampleIsRecomputed) {
    const Vector2<double> a(500.0, 500.0);
    FeedAndPass(Join({{GazeAt(0, kNoGaze)}, Series(10, 10, 3, {a})}));
    FeedAndPass({GazeAt(40'000, a)});
    ExpectFixations(tracker.GetFixations(), {{a, a, a, 10, 40, 4, 30}});
}

// A fixation at (300.5 +- 0.3, 400) from 0 to 150 ms whose points round to 300 and 301 alike.
std::vector<GazeSample> FirstFixation() {
    return Series(0, 10, 16, {{300.2, 400.0}, {300.8, 400.0}});
}
// Both ends are included: from 160 to 450 ms makes 290 / 10 + 1 = 30 samples.
std::vector<GazeSample> ClosedEyes(int64_t fromMs, int64_t toMs) {
    return Series(fromMs, 10, static_cast<int>((toMs - fromMs) / 10 + 1), {kNoGaze});
}

TEST_F(GazeAnalysisTest, ABlinkIsAGapOfTheRightLengthBetweenTwoFixations) {
    struct Case {
        const char* name;
        uint32_t minMs, maxMs;
        std::vector<GazeSample> samples;
        std::optional<BlinkEvent> expected;
    };
    const Vector2<double> b(800.0, 400.0);
    const Vector2<double> third(800.0, 900.0);
    // The gap runs from the last open sample at 150 ms to the last closed one at 450 ms: 300 ms
    // long, with its middle at 300 ms as the blink's time. The point comes from the fixation
    // before the gap, in whole pixels: its points average 300.5 and 300 is reported.
    const BlinkEvent blink300{{300.0, 400.0}, ReceiveAtMs(300), 300};
    // The shortest gap here is 200 - 150 = 50 ms, below the minimum of 100. The fixation after a
    // gap must last 100 ms itself; ten samples last 90. Of two gaps in range the newest wins: 610
    // to 800 ms is 190 ms long, with its middle at 705.
    const Case cases[] = {
        {"300 ms between fixations of 150 ms", 100, 1100,
         Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {b})}), blink300},
        {"the gap is measured on the receive clock", 500, 1100,
         ReceivedAtRate(Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {b})}), 2),
         BlinkEvent{{300.0, 400.0}, ReceiveAtMs(600), 600}},
        {"the same gap still open at the newest end", 100, 1100, Join({FirstFixation(), ClosedEyes(160, 450)}),
         std::nullopt},
        {"a gap shorter than the minimum", 100, 1100,
         Join({FirstFixation(), ClosedEyes(160, 200), Series(210, 10, 16, {b})}), std::nullopt},
        {"a gap longer than the maximum", 100, 200,
         Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {b})}), std::nullopt},
        {"a fixation after the gap shorter than 100 ms", 100, 1100,
         Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 10, {b})}), std::nullopt},
        {"detection off", 100, 100, Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {b})}),
         std::nullopt},
        {"the newest gap in range", 100, 1100,
         Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {b}), ClosedEyes(620, 800),
               Series(810, 10, 16, {third})}),
         BlinkEvent{b, ReceiveAtMs(705), 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = 0.0;
        tracker.blinkMinMs = c.minMs;
        tracker.blinkMaxMs = c.maxMs;
        for (const GazeSample& sample : c.samples)
            tracker.OnGazeSample(sample);
        tracker.RunPass();

        BlinkEvent blink;
        ASSERT_EQ(tracker.GetBlink(blink), c.expected.has_value());
        if (!c.expected)
            continue;
        EXPECT_DOUBLE_EQ(blink.point.x, c.expected->point.x);
        EXPECT_DOUBLE_EQ(blink.point.y, c.expected->point.y);
        EXPECT_EQ(blink.time, c.expected->time);
        EXPECT_EQ(blink.gapMs, c.expected->gapMs);
    }
}

TEST_F(GazeAnalysisTest, APendingBlinkStaysWhileDetectionIsOff) {
    tracker.blinkMinMs = 100;
    tracker.blinkMaxMs = 1100;
    FeedAndPass(Join({FirstFixation(), ClosedEyes(160, 450), Series(460, 10, 16, {{800.0, 400.0}})}));
    BlinkEvent blink;
    ASSERT_TRUE(tracker.GetBlink(blink));

    // Six more seconds of open eyes push the gap out of the buffer.
    tracker.blinkMaxMs = 100;
    // The samples run to 6,610 ms, so pruning drops what lies before 1,610 ms, the gap from 160 to
    // 450 ms included.
    FeedAndPass(Series(620, 10, 600, {{800.0, 400.0}}));
    BlinkEvent still;
    ASSERT_TRUE(tracker.GetBlink(still));
    EXPECT_EQ(still.time, blink.time);

    tracker.blinkMaxMs = 1100;
    tracker.RunPass();
    EXPECT_FALSE(tracker.GetBlink(still));
}

// The average walks from the newest sample backwards and ends at 50 samples, at 300 ms of device
// time or at a jump of more than R, which is 50 px here.
TEST_F(GazeAnalysisTest, TheGazePointAveragesTheNewestSteadySamples) {
    const Vector2<double> a(500.0, 500.0);
    const Vector2<double> b(530.0, 500.0);  // 0.6 R from a
    struct Case {
        const char* name;
        std::vector<GazeSample> samples;  // oldest first
        Vector2<double> expected;
    };
    // In the stepping case, the mean of 515 needs as many points at 530 as at 500; averaging all
    // nine would give 513.3. In the outlier case, 455 is 55 px from 510 and is passed over because
    // the next older point, 505, is close to 510 again: (500 + 510 + 505) / 3 = 505. In the case
    // of 50 samples, the ten at 520 lie within 300 ms, so the count alone shuts them out.
    const Case cases[] = {
        {"the newest sample alone", {GazeAt(0, a)}, a},
        {"at most 50 samples", Join({Series(0, 4, 10, {{520.0, 500.0}}), Series(40, 4, 50, {a})}), a},
        {"300 ms of device time",
         {GazeAt(0, {520.0, 500.0}), GazeAt(1, {510.0, 500.0}), GazeAt(300'001, a)},
         {505.0, 500.0}},
        {"300 ms of device time, received in one burst",
         ReceivedAtRate({GazeAt(0, {520.0, 500.0}), GazeAt(1, {510.0, 500.0}), GazeAt(300'001, a)}, 0),
         {505.0, 500.0}},
        {"every step over R / 2 shortens the average by 10", Series(0, 10, 9, {a, b}), {515.0, 500.0}},
        {"an outlier close to the point before last is skipped",
         Series(0, 10, 4, {{505.0, 500.0}, {455.0, 500.0}, {510.0, 500.0}, a}),
         {505.0, 500.0}},
        {"a jump ends the average",
         Join({Series(0, 10, 5, {{600.0, 500.0}}), Series(50, 10, 2, {{510.0, 500.0}, a})}),
         {505.0, 500.0}},
        {"a jump right after the newest sample ends it too", Series(0, 10, 3, {{505.0, 500.0}, {560.0, 500.0}, a}), a},
        {"(0, 0) is skipped, one zero coordinate is not",
         {EyesAt(0, kNoGaze, {0.0, 200.0}), EyesAt(10'000, kNoGaze, {0.0, 0.0}), GazeAt(20'000, {10.0, 200.0})},
         {5.0, 200.0}},
        {"no usable sample", Series(0, 10, 3, {kNoGaze}), kNoGaze},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        tracker.smoothing = 0.0;
        for (const GazeSample& sample : c.samples)
            tracker.OnGazeSample(sample);
        tracker.RunPass();

        Vector2<double> gaze;
        EXPECT_EQ(tracker.GetGazePoint(gaze), !c.expected.HasNaN());
        if (c.expected.HasNaN())
            continue;
        EXPECT_NEAR(gaze.x, c.expected.x, 1e-9);
        EXPECT_NEAR(gaze.y, c.expected.y, 1e-9);
    }
}

TEST_F(GazeAnalysisTest, TheGazeRadiusIsTwentyMillimetresOfTheTrackedScreen) {
    // Without a tracker interface R is 50: a step of 60 px is a jump.
    const std::vector<GazeSample> samples = {GazeAt(0, {560.0, 500.0}), GazeAt(10'000, {500.0, 500.0})};
    FeedAndPass(samples);
    Vector2<double> gaze;
    ASSERT_TRUE(tracker.GetGazePoint(gaze));
    EXPECT_DOUBLE_EQ(gaze.x, 500.0);

    // 1920 px over 480 mm: R = 80, so the same step joins the average.
    auto api = std::make_unique<FakeTrackerApi>();
    ScreenInfo screen = api->getScreen();
    // The right bound is the last pixel, so 0 to 1,919 is a width of 1,920 and R is 20 * 1,920 /
    // 480 = 80 px.
    screen.bounds = Rect<int>(0.0, 0.0, 1919.0, 1079.0);
    screen.widthMm = 480;
    api->setScreen(screen);
    tracker.SetApi(std::move(api));
    // No new sample is needed: the pass averages the same two again, now as (560 + 500) / 2 = 530.
    tracker.RunPass();
    ASSERT_TRUE(tracker.GetGazePoint(gaze));
    EXPECT_DOUBLE_EQ(gaze.x, 530.0);
}

TEST_F(GazeAnalysisTest, TheStatusColourMovesTowardsTheColourOfTheWorstRating) {
    const Vector3<double> good(0.05, -0.02, 0.01);
    const Vector3<double> none(kNoValue, kNoValue, kNoValue);
    const Color32i red(255, 0, 0, 255), green(0, 255, 0, 255), grey(128, 128, 128, 255);
    struct Case {
        const char* name;
        Vector3<double> leftRating, rightRating;
        int ageMs;                            // since the newest sample
        std::optional<int32_t> trackingMode;  // with a tracker interface
        bool leftEyeLost;
        Color32i expected;
    };
    // The worst rating is the largest absolute value among the axes of the eyes with a complete
    // rating; up to 0.1 is green and from 1.0 on red. An eye lost in two-eye mode gives the colour
    // of a rating of 0.5, but does not soften the red of a missing rating.
    const Case cases[] = {
        {"worst rating 0.05", good, {0.03, 0.0, 0.0}, 0, std::nullopt, false, green},
        {"worst rating exactly 0.1", good, {0.0, -0.1, 0.0}, 0, std::nullopt, false, green},
        {"worst rating 0.5", {0.1, -0.5, 0.2}, good, 0, std::nullopt, false, {255, 191, 0, 255}},
        {"worst rating 1.2", good, {0.0, 0.0, -1.2}, 0, std::nullopt, false, red},
        {"worst rating exactly 1.0", {1.0, 0.0, 0.0}, good, 0, std::nullopt, false, red},
        {"an eye without a complete rating is passed over", {2.0, kNoValue, 0.0}, good, 0, std::nullopt, false, green},
        {"no rating at all", none, none, 0, std::nullopt, false, red},
        {"no sample for 600 ms", good, good, 600, std::nullopt, false, grey},
        {"a sample 500 ms old is still current", good, good, 500, std::nullopt, false, green},
        {"both eyes tracked and one lost", good, good, 0, 3, true, {255, 191, 0, 255}},
        {"one eye tracked and the other lost", good, good, 0, 1, true, green},
        {"both eyes tracked and found", good, good, 0, 3, false, green},
        {"an eye lost without any rating", none, none, 0, 3, true, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyeTracker tracker([this] { return now; });
        if (c.trackingMode) {
            auto api = std::make_unique<FakeTrackerApi>();
            api->setTrackingMode(*c.trackingMode);
            tracker.SetApi(std::move(api));
        }
        GazeSample sample = GazeAt(0, {500.0, 500.0});
        if (c.leftEyeLost)
            sample.leftEyePosition = Vector3<double>(kNoValue, kNoValue, kNoValue);
        tracker.OnGazeSample(sample);
        TrackingStatus status;
        status.deviceTime = sample.deviceTime;
        status.left.positionRating = c.leftRating;
        status.right.positionRating = c.rightRating;
        tracker.OnTrackingStatus(status);
        now = ReceiveAtMs(c.ageMs);

        // An eighth of the way per pass, and the last step snaps onto the target.
        for (int pass = 0; pass < 100; ++pass)
            tracker.RunPass();
        EXPECT_EQ(tracker.GetTrackingStatus().colour, c.expected);
    }
}

TEST_F(GazeAnalysisTest, OneColourStepMovesAboutAnEighthOfTheWay) {
    // This pass runs before there is a status record, so the record added below sees exactly one
    // colour step.
    FeedAndPass({GazeAt(0, {500.0, 500.0})});
    TrackingStatus status;
    status.deviceTime = kDeviceStartUs;
    // Ratings of zero make green the target. The division truncates: green comes to 36,578 / 256 =
    // 142.88 and becomes 142, while red and blue come to 113 exactly.
    status.left.positionRating = status.right.positionRating = Vector3<double>(0.0, 0.0, 0.0);
    tracker.OnTrackingStatus(status);  // starts grey
    tracker.RunPass();
    // (128 * 226 + target * 30) / 256 per channel; alpha stays 255.
    EXPECT_EQ(tracker.GetTrackingStatus().colour, Color32i(113, 142, 113, 255));
}

}  // namespace
