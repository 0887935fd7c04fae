// Gaze pipeline benchmark (not a test): feeds recorded-looking sample streams at 60, 120 and
// 250 Hz through the tracker manager's intake and worker pass, on the calling thread, and prints
// the cost per sample. The streams hold fixations with tremor, saccades, blinks and single-eye
// drop-outs; timing starts once the five-second buffer is full.
//
//   gaze_benchmark.exe [seconds per rate, default 60]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tracking/EyeTracker.h"
#include "tracking/GazeRecords.h"

namespace {

constexpr double kScreenWidth = 1920.0;
constexpr double kScreenHeight = 1080.0;
constexpr int kWarmUpSeconds = 5;  // the buffer window

// One eye-tracking session: where the eyes look, sample by sample.
class RecordedStream {
public:
    // The interval is cut to whole microseconds: 16666 at 60 Hz, 8333 at 120 Hz, 4000 at 250 Hz.
    // The first target is drawn here, so the stream opens with a saccade from the start position.
    RecordedStream(int rateHz, uint32_t seed) : intervalUs_(1'000'000 / rateHz), random_(seed) { NextTarget(); }

    GazeSample Next() {
        GazeSample sample;
        sample.deviceTime = deviceTime_;
        sample.receiveTime = Time(receiveTime_);
        deviceTime_ += intervalUs_;
        // The receive clock jitters around the device clock by a few hundred microseconds.
        receiveTime_ += static_cast<uint64_t>(intervalUs_ + jitter_(random_));

        // Moves the eye state first, so the sample in which a blink begins already has closed
        // eyes.
        Advance();
        bool eyesClosed = blinkLeftUs_ > 0;
        // Both eyes share one tremor, so their points stay a constant (8, -4) apart when both are
        // present.
        Vector2<double> tremor(tremor_(random_), tremor_(random_));
        Vector2<double> left = position_ + Vector2<double>(-4.0, 2.0) + tremor;
        Vector2<double> right = position_ + Vector2<double>(4.0, -2.0) + tremor;
        // A blink blanks both eyes. Otherwise 2 % of samples lose one eye, and a second draw picks
        // which, about 1 % each; eye positions and pupils stay filled in for these.
        if (eyesClosed) {
            left = right = Vector2<double>(kNoValue, kNoValue);
        } else if (dropout_(random_) < 0.02) {
            (dropout_(random_) < 0.5 ? left : right) = Vector2<double>(kNoValue, kNoValue);
        }
        sample.left = left;
        sample.right = right;
        if (!eyesClosed) {
            sample.leftEyePosition = Vector3<double>(-31.0, 4.0, 620.0);
            sample.rightEyePosition = Vector3<double>(31.0, 4.0, 620.0);
            sample.leftPupil = sample.rightPupil = 3.4;
        }
        return sample;
    }

    // Draws its ratings from the same generator as the gaze path, so calling it once after each
    // Next is part of what makes a stream repeatable. Leaving a call out changes all later
    // samples.
    TrackingStatus StatusFor(const GazeSample& sample) {
        TrackingStatus status;
        status.deviceTime = sample.deviceTime;
        status.receiveTime = sample.receiveTime;
        for (TrackingStatusEye* eye : {&status.left, &status.right, &status.both}) {
            eye->relativePosition = Vector3<double>(0.02, -0.05, 0.1);
            eye->positionRating = Vector3<double>(rating_(random_), rating_(random_), rating_(random_));
        }
        return status;
    }

private:
    // Sets the next saccade and the fixation after it, but leaves the position alone: Advance
    // moves it there step by step.
    void NextTarget() {
        std::uniform_real_distribution<double> x(40.0, kScreenWidth - 40.0);
        std::uniform_real_distribution<double> y(40.0, kScreenHeight - 40.0);
        std::uniform_int_distribution<int64_t> fixationMs(180, 650);
        target_ = Vector2<double>(x(random_), y(random_));
        saccadeLeftUs_ = 40'000;
        fixationLeftUs_ = fixationMs(random_) * 1000;
    }

    // Runs one phase per sample: blink, then saccade, then fixation. When a fixation ends in a
    // blink, the new target is set at once, but its saccade waits until the blink has run out.
    void Advance() {
        if (blinkLeftUs_ > 0) {
            blinkLeftUs_ -= intervalUs_;
            return;
        }
        if (saccadeLeftUs_ > 0) {
            // Dividing by the time left gives equal steps: at 250 Hz the shares are 1/10, 1/9 and
            // so on up to 1, ten steps in all. At 60 Hz the third step has only 6668 us left, and
            // the limit of 1 keeps it from overshooting the target.
            double share = std::min(1.0, static_cast<double>(intervalUs_) / static_cast<double>(saccadeLeftUs_));
            position_ = Vector2<double>(position_.x + (target_.x - position_.x) * share,
                                        position_.y + (target_.y - position_.y) * share);
            saccadeLeftUs_ -= intervalUs_;
            return;
        }
        fixationLeftUs_ -= intervalUs_;
        if (fixationLeftUs_ > 0)
            return;
        // About one blink in eight fixations, 120 to 350 ms long.
        if (std::uniform_int_distribution<int>(0, 7)(random_) == 0)
            blinkLeftUs_ = std::uniform_int_distribution<int64_t>(120, 350)(random_) * 1000;
        NextTarget();
    }

    int64_t intervalUs_;
    std::mt19937 random_;
    std::normal_distribution<double> tremor_{0.0, 6.0};
    std::normal_distribution<double> jitter_{0.0, 300.0};
    std::uniform_real_distribution<double> dropout_{0.0, 1.0};
    std::uniform_real_distribution<double> rating_{-0.3, 0.3};
    int64_t deviceTime_ = 7'200'000'000;
    uint64_t receiveTime_ = 13'370'000'000'000'000;
    Vector2<double> position_{960.0, 540.0};
    Vector2<double> target_;
    int64_t saccadeLeftUs_ = 0;
    int64_t fixationLeftUs_ = 0;
    int64_t blinkLeftUs_ = 0;
};

// Reads the performance counter; its frequency is fixed while the system runs, so one query in the
// constructor is enough.
class Stopwatch {
public:
    Stopwatch() { QueryPerformanceFrequency(&frequency_); }
    int64_t Ticks() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }
    // Multiplying by 1e6 first turns the count into a double, so fractions survive: 25 ticks at 10
    // MHz are 2.5 us.
    double Microseconds(int64_t ticks) const { return ticks * 1e6 / static_cast<double>(frequency_.QuadPart); }

private:
    LARGE_INTEGER frequency_;
};

struct Spread {
    double median;
    double p99;
    double max;
};

// Takes a copy, so sorting leaves the caller's order alone. The values must not be empty. The rank
// is rounded down: of 3300 values the median is index 1649 and p99 index 3266.
Spread Measure(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto at = [&values](double share) { return values[static_cast<size_t>(share * (values.size() - 1))]; };
    return {at(0.5), at(0.99), values.back()};
}

// Simulates one rate as fast as the machine allows: the samples carry their own time, and nothing
// waits for real time to pass.
void RunRate(int rateHz, int seconds, const Stopwatch& watch) {
    Time now;
    // The tracker's clock returns this variable by reference, so it must be set before each intake
    // and must outlive the tracker.
    EyeTracker tracker([&now] { return now; });
    // The generated blinks of 120 to 350 ms lie within these limits.
    tracker.blinkMinMs = 100;
    tracker.blinkMaxMs = 1100;
    // A fixed seed for each rate gives repeated runs the same stream.
    RecordedStream stream(rateHz, 20240611u + static_cast<uint32_t>(rateHz));

    std::vector<double> intake, pass, total;
    size_t bufferedSum = 0;
    size_t fixationSum = 0;
    int blinks = 0;
    Time lastBlink;
    int samples = rateHz * seconds;
    for (int i = 0; i < samples; ++i) {
        GazeSample sample = stream.Next();
        TrackingStatus status = stream.StatusFor(sample);
        now = sample.receiveTime;

        // Only the tracker calls lie between the clock readings; making the sample and its status
        // stays outside.
        int64_t start = watch.Ticks();
        tracker.OnGazeSample(sample);
        tracker.OnTrackingStatus(status);
        int64_t stored = watch.Ticks();
        tracker.RunPass();
        int64_t done = watch.Ticks();

        // Warm-up samples still go through the tracker to fill its buffer; only their figures are
        // dropped, 1250 of them at 250 Hz.
        if (i < rateHz * kWarmUpSeconds)
            continue;
        intake.push_back(watch.Microseconds(stored - start));
        pass.push_back(watch.Microseconds(done - stored));
        total.push_back(watch.Microseconds(done - start));
        bufferedSum += tracker.GetBufferCounts().samples;
        fixationSum += tracker.GetFixations().size();
        BlinkEvent blink;
        // The same blink can be reported after several passes, so it counts only when its time
        // differs from the last one counted.
        if (tracker.GetBlink(blink) && blink.time != lastBlink) {
            lastBlink = blink.time;
            ++blinks;
        }
    }

    // The total is measured per sample because medians and percentiles of the two parts do not add
    // up to those of the whole.
    Spread in = Measure(intake), worker = Measure(pass), all = Measure(total);
    std::printf("%4d Hz  %6zu %9zu %6d  %8.2f %8.2f   %8.2f %8.2f %9.2f   %8.2f %8.2f\n", rateHz,
                bufferedSum / intake.size(), fixationSum / intake.size(), blinks, in.median, in.p99, worker.median,
                worker.p99, worker.max, all.median, all.p99);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    // At least one second must remain after the warm-up, or Measure and the means would have no
    // values. Text that is not a number reads as 0 and ends here too.
    if (seconds <= kWarmUpSeconds) {
        std::fprintf(stderr, "usage: gaze_benchmark.exe [seconds per rate, more than %d]\n", kWarmUpSeconds);
        return 2;
    }
    Stopwatch watch;
    std::printf("Gaze pipeline, %d s of samples per rate (the first %d s fill the buffer and are not timed).\n",
                seconds, kWarmUpSeconds);
    std::printf("Buffer and fixations: mean records held; blinks: distinct blinks reported.\n");
    std::printf("Microseconds per sample: intake (sample and status record), worker pass, both.\n\n");
    std::printf("  rate  buffer fixations blinks    intake            worker pass                   per sample\n");
    std::printf("                                   median      p99   median      p99       max   median      p99\n");
    for (int rate : {60, 120, 250})
        RunRate(rate, seconds, watch);
    return 0;
}
