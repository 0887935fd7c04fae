// The worker's pass: from the buffered samples and status records it derives the fixations, the
// pending blink, the filtered gaze point and the status colour, ends an expired user-mouse hold
// and fires the listeners. Each result is recomputed from the buffers on every pass and written
// under its lock as a whole.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/ScreenInfo.h"
#include "core/ThreadCheck.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"

namespace {

constexpr uint64_t kBufferWindowUs = 5000000;  // device time kept in the buffers
constexpr uint64_t kGazeWindowUs = 300000;     // device time averaged into the gaze point
constexpr int kGazeSampleLimit = 50;
constexpr int kGazeLimitStep = 10;      // taken off the limit for every step larger than R / 2
constexpr int kDefaultGazeRadius = 50;  // pixels, without a tracker interface
constexpr int kGazeRadiusMm = 20;
constexpr double kFixationRadius = 60.0;     // around the group's first point
constexpr uint64_t kFixationGapUs = 100000;  // device time without a usable sample that ends a group
constexpr int32_t kFixationMaxAveraged = 50;
constexpr int32_t kFixationMinCount = 3;
constexpr double kMergeDistance = 30.0;  // between centres
constexpr int64_t kMergeGapBoundMs = 200000;
constexpr int32_t kBlinkNeighbourMinMs = 100;
constexpr int32_t kStatusAgeLimitMs = 500;

constexpr Color32i kNoDataGrey(128, 128, 128, 255);
constexpr Color32i kRed(255, 0, 0, 255);
constexpr Color32i kGreen(0, 255, 0, 255);

// How many of the oldest records lie more than the buffer window before the newest one.
template <typename Record>
size_t CountExpired(const RingBuffer<Record>& records) {
    if (records.empty())
        return 0;
    uint64_t newest = static_cast<uint64_t>(records.back().deviceTime);
    size_t expired = 0;
    while (expired < records.size() && newest - static_cast<uint64_t>(records[expired].deviceTime) > kBufferWindowUs)
        ++expired;
    return expired;
}

// Groups consecutive usable samples that stay within the fixation radius of the group's first
// point; a run of unusable samples longer than the fixation gap ends the group. Grouping goes by
// device time, the fixation's times and duration by receive time.
class FixationGrouper {
public:
    explicit FixationGrouper(std::vector<Fixation>& out) : out_(out) {}

    void Add(const GazeSample& sample) {
        const Vector2<double>& p = sample.corrected;
        if (!IsUsable(p)) {
            if (static_cast<uint64_t>(sample.deviceTime) - lastUsableTime_ > kFixationGapUs)
                Close();
            return;
        }
        lastUsableTime_ = static_cast<uint64_t>(sample.deviceTime);
        if (group_.count == 0 || Distance(group_.first, p) > kFixationRadius) {
            Close();
            group_.first = p;
            group_.centre = p;  // the running sum until the group closes
            group_.start = sample.receiveTime;
            group_.count = 1;
            return;
        }
        // The average takes the first points only; the group itself goes on.
        if (group_.count < kFixationMaxAveraged) {
            ++group_.count;
            group_.centre = group_.centre + p;
        }
        group_.last = p;
        group_.end = sample.receiveTime;
    }

    // Appends the group when it is long enough and starts an empty one.
    void Close() {
        if (group_.count >= kFixationMinCount) {
            group_.centre = group_.centre / group_.count;
            group_.durationMs = static_cast<int32_t>(group_.end.MillisecondsSince(group_.start));
            out_.push_back(group_);
        }
        group_ = EmptyGroup();
    }

private:
    static Fixation EmptyGroup() {
        Fixation empty;
        empty.first = empty.centre = empty.last = Vector2<double>(0.0, 0.0);
        return empty;
    }

    std::vector<Fixation>& out_;
    Fixation group_ = EmptyGroup();
    uint64_t lastUsableTime_ = 0;
};

// Neighbours whose centres lie close together are one fixation interrupted (by a blink, say).
// After each merge the scan starts again from the front: the merged centre may now be close to
// its own predecessor.
void MergeFixations(std::vector<Fixation>& fixations) {
    size_t i = 0;
    while (i + 1 < fixations.size()) {
        Fixation& a = fixations[i];
        const Fixation& b = fixations[i + 1];
        int64_t gapMs = b.start.MillisecondsSince(a.end);
        if (gapMs < kMergeGapBoundMs && Distance(a.centre, b.centre) < kMergeDistance) {
            a.centre = (a.centre * a.count + b.centre * b.count) / (a.count + b.count);
            a.end = b.end;
            a.last = b.last;
            a.count += b.count;
            a.durationMs += b.durationMs;  // the gap itself does not count
            fixations.erase(fixations.begin() + static_cast<ptrdiff_t>(i) + 1);
            i = 0;
        } else {
            ++i;
        }
    }
}

// The largest magnitude among the ratings of the eyes that have a complete rating; NaN when none has.
double WorstRating(const TrackingStatus& status) {
    double worst = kNoValue;
    for (const Vector3<double>* rating : {&status.left.positionRating, &status.right.positionRating}) {
        if (rating->HasNaN())
            continue;
        for (double component : {rating->x, rating->y, rating->z}) {
            double magnitude = std::fabs(component);
            if (std::isnan(worst) || magnitude > worst)
                worst = magnitude;
        }
    }
    return worst;
}

// Green up to 0.1, red from 1.0 (and without a rating), orange to yellow in between.
Color32i ColourForRating(double rating) {
    if (std::isnan(rating) || std::isinf(rating) || rating >= 1.0)
        return kRed;
    if (rating <= 0.1)
        return kGreen;
    return Color32i(255, static_cast<uint8_t>(255.0 - rating * 255.0 * 0.5), 0, 255);
}

// About an eighth of the way towards target; the last step, which would change nothing, snaps.
Color32i StepColour(const Color32i& from, const Color32i& target) {
    auto step = [](uint8_t old, uint8_t to) { return static_cast<uint8_t>((old * 226 + to * 30) / 256); };
    Color32i next(step(from.r, target.r), step(from.g, target.g), step(from.b, target.b), step(from.a, target.a));
    if (next == from)
        next = target;
    next.a = 255;
    return next;
}

}  // namespace

void EyeTracker::RunWorker() {
    TESSIVO_CHECK_THREAD(WorkerThread::Current() == &worker_);
    WorkerThread* self = WorkerThread::Current();
    if (!self)
        return;
    // The events are created signalled, so the first pass runs at once; a stop still runs one
    // last pass.
    while (!self->StopRequested()) {
        HANDLE events[] = {self->StopEvent(), sampleEvent_.Get(), wakeEvent_.Get()};
        if (WaitForMultipleObjects(3, events, FALSE, INFINITE) == WAIT_FAILED) {
            DWORD error = GetLastError();
            LogWin32Failure(L"EyeTracker", L"WaitForMultipleObjects", error, logger::Severe);
            return;
        }
        RunPass();
    }
}

void EyeTracker::RunPass() {
    PruneSamples();
    PruneStatuses();
    DetectFixations();
    DetectBlink();
    UpdateGazePoint();
    UpdateStatusColour();
    EndExpiredHold();
    listeners.Fire(true);
}

void EyeTracker::PruneSamples() {
    ScopedLock lock(sampleLock_);
    size_t expired = CountExpired(samples_);
    for (size_t i = 0; i < expired; ++i) {
        if (IsUsable(samples_[i].corrected))
            --validCount_;
        else
            --invalidCount_;
    }
    samples_.pop_front(expired);
}

void EyeTracker::PruneStatuses() {
    ScopedLock lock(statusLock_);
    statuses_.pop_front(CountExpired(statuses_));
}

void EyeTracker::DetectFixations() {
    ScopedLock fixationLock(fixationLock_);
    bool hadFixations = !fixations_.empty();
    Fixation previousNewest = hadFixations ? fixations_.back() : Fixation();
    fixations_.clear();

    ScopedLock sampleLock(sampleLock_);
    FixationGrouper grouper(fixations_);
    for (const GazeSample& sample : samples_)
        grouper.Add(sample);
    grouper.Close();

    // A fixation that fills the whole buffer keeps the start, centre and count it had when it
    // first did, while the buffer slides on under it.
    if (hadFixations && fixations_.size() == 1 && fixations_[0].start <= samples_.front().receiveTime &&
        fixations_[0].end == samples_.back().receiveTime)
        fixations_[0] = previousNewest;

    MergeFixations(fixations_);
}

void EyeTracker::ClearBlink() {
    ScopedLock lock(blinkLock_);
    if (blink_.gapMs != 0)
        blink_ = BlinkEvent();
}

void EyeTracker::DetectBlink() {
    uint32_t minMs = blinkMinMs;
    uint32_t maxMs = blinkMaxMs;
    if (maxMs == 0 || minMs == maxMs)
        return;  // blink detection is off; the pending blink stays as it is

    ScopedLock sampleLock(sampleLock_);
    if (invalidCount_ == 0 || validCount_ == 0) {
        ClearBlink();
        return;
    }

    // From the newest sample back: a gap counts only once a usable sample follows it, so the eyes
    // that are still closed right now make no blink yet.
    Time gapStart;  // receive time of the last open-eyes sample before the gap
    Time gapEnd;    // receive time of the gap's last eyes-closed sample
    uint32_t gapMs = 0;
    bool found = false;
    bool newerUsable = false;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        bool usable = IsUsable(it->corrected);
        if (!usable && newerUsable) {
            gapEnd = it->receiveTime;
        } else if (usable && !newerUsable && gapEnd != Time()) {
            gapStart = it->receiveTime;
            gapMs = static_cast<uint32_t>(gapEnd.MillisecondsSince(gapStart));
            if (minMs <= gapMs && gapMs <= maxMs) {
                found = true;
                break;
            }
        }
        newerUsable = usable;
    }
    if (!found || gapStart == Time() || gapEnd == Time()) {
        ClearBlink();
        return;
    }

    // A blink needs a fixation of some length on either side of it.
    ScopedLock fixationLock(fixationLock_);
    const Fixation* before = nullptr;
    const Fixation* after = nullptr;
    for (const Fixation& fixation : fixations_) {
        if (fixation.durationMs < kBlinkNeighbourMinMs)
            continue;
        if (fixation.start <= gapStart)
            before = &fixation;
        if (!after && fixation.end > gapEnd)
            after = &fixation;
    }
    if (!before || !after)
        return;

    // Where the user looked before the blink: the mean of the fixation's samples in whole pixels.
    int64_t sumX = 0;
    int64_t sumY = 0;
    int64_t n = 0;
    for (const GazeSample& sample : samples_) {
        if (sample.receiveTime < before->start || sample.receiveTime > before->end || sample.corrected.HasNaN())
            continue;
        Vector2<int> pixel = sample.corrected.Round();
        sumX += pixel.x;
        sumY += pixel.y;
        ++n;
    }
    if (n == 0)
        return;

    BlinkEvent blink;
    blink.point = Vector2<double>(static_cast<double>(sumX / n), static_cast<double>(sumY / n));
    blink.time = Time((gapStart.microseconds + gapEnd.microseconds) / 2);
    blink.gapMs = static_cast<int32_t>(gapMs);
    ScopedLock blinkLock(blinkLock_);
    blink_ = blink;
}

void EyeTracker::UpdateGazePoint() {
    // R: the pixels in 20 mm of the tracked screen.
    int radius = kDefaultGazeRadius;
    if (EyeTrackerAPI* api = Api()) {
        ScreenInfo screen = api->getScreen();
        if (screen.widthMm > 0)
            radius = (screen.bounds.right - screen.bounds.left + 1) * kGazeRadiusMm / screen.widthMm;
    }

    // A steady gaze is averaged over up to 50 samples of the last 300 ms; every step larger than
    // R / 2 shortens the average, a single outlier is skipped and a real jump ends it.
    int limit = kGazeSampleLimit;
    Vector2<double> p1(0.0, 0.0);  // the last two accepted points
    Vector2<double> p2(0.0, 0.0);
    Vector2<double> sum(0.0, 0.0);
    int n = 0;
    Vector2<double> result(kNoValue, kNoValue);
    {
        ScopedLock lock(sampleLock_);
        uint64_t newestTime = samples_.empty() ? 0 : static_cast<uint64_t>(samples_.back().deviceTime);
        for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
            const Vector2<double>& c = it->combined;
            if ((c.x == 0.0 && c.y == 0.0) || c.HasNaN())
                continue;
            if (newestTime - static_cast<uint64_t>(it->deviceTime) > kGazeWindowUs)
                break;
            if (n > 0) {
                double d1 = Distance(c, p1);
                if (d1 > radius) {
                    if (Distance(c, p2) < radius)
                        continue;  // an outlier between two close points
                    break;         // the gaze has moved away
                }
                if (d1 > radius / 2)
                    limit -= kGazeLimitStep;
            }
            ++n;
            sum = sum + c;
            if (n >= limit)
                break;
            p2 = p1;
            p1 = c;
        }
        // The correction list is read under its lock.
        if (n > 0) {
            Vector2<double> mean = sum / n;
            result = mean + OffsetCorrectionAt(mean);
        }
    }
    ScopedLock lock(gazeLock_);
    gazePoint_ = result;
}

void EyeTracker::UpdateStatusColour() {
    int32_t age = GetMsSinceLatestSample();

    ScopedLock lock(statusLock_);
    if (statuses_.empty())
        return;
    TrackingStatus& newest = statuses_.back();

    Color32i target = kNoDataGrey;  // no current data
    if (age <= kStatusAgeLimitMs) {
        double rating = WorstRating(newest);
        // Tracking both eyes with one of them lost is never better than yellow.
        GazeSample latest;
        EyeTrackerAPI* api = Api();
        if (!std::isnan(rating) && api && api->getTrackingMode() == EyeTrackerAPI::TrackBothEyes &&
            GetLatestSample(latest) && (latest.leftEyePosition.HasNaN() || latest.rightEyePosition.HasNaN()))
            rating = std::max(rating, 0.5);
        target = ColourForRating(rating);
    }

    const Color32i& colour = newest.colour;
    if (colour.r == target.r && colour.g == target.g && colour.b == target.b && colour.a == 255)
        return;
    newest.colour = StepColour(colour, target);
}
