/*
 * Makes a gaze stream one sample at a time as a small state machine of fixations, saccades and
 * blinks. Each call of Next first moves the phase on by comparing the given time with the end of
 * the phase, then lets the head drift, and then fills the sample and its status record for that
 * moment. The class reads no clock and draws its randomness from one seeded engine, so equal
 * settings and equal calls give equal results.
 */
#include "standins/quarvel/GazeGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEyeDistanceMm = 63.0;
// headZ_ stays within 80 mm of this, so eyePositionZ runs from 520 to 680 and needs no NonZero.
constexpr double kBestDistanceMm = 600.0;
constexpr double kFixationNoisePx = 4.0;
constexpr double kRightEyeOffsetPx = 3.0;

// Never exactly zero: 0.0 means "missing" to the program.
double NonZero(double value) {
    return value == 0.0 ? 1e-6 : value;
}

}  // namespace

// Delivery::Run builds a new generator when this is false, so a setting added to the struct must
// be compared here too or a change to it goes unnoticed.
bool GeneratorSettings::operator==(const GeneratorSettings& other) const {
    auto samePoints = [](const std::vector<GazePoint>& a, const std::vector<GazePoint>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const GazePoint& p, const GazePoint& q) { return p.x == q.x && p.y == q.y; });
    };
    return enabled == other.enabled && rateHz == other.rateHz && seed == other.seed &&
           blinkIntervalMs == other.blinkIntervalMs && samePoints(points, other.points) &&
           screenWidth == other.screenWidth && screenHeight == other.screenHeight;
}

GazeGenerator::GazeGenerator(const GeneratorSettings& settings) : settings_(settings), random_(settings.seed) {
    // The tour never ends up empty, which front() and the modulo in Next rely on. The built-in
    // places are fractions of the screen: {0.8, 0.25} on 1920 x 1080 is 1536, 270.
    tour_ = settings.points;
    if (tour_.empty()) {
        // Thirds of the screen, in an order that makes saccades of different lengths.
        static constexpr double kTour[][2] = {{0.5, 0.5},  {0.2, 0.2},   {0.8, 0.25}, {0.5, 0.8},
                                              {0.15, 0.7}, {0.85, 0.75}, {0.5, 0.2}};
        for (const auto& place : kTour)
            tour_.push_back({place[0] * settings.screenWidth, place[1] * settings.screenHeight});
    }
}

double GazeGenerator::Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
}

double GazeGenerator::Noise(double sigma) {
    return std::normal_distribution<double>(0.0, sigma)(random_);
}

void GazeGenerator::BeginFixation(std::int64_t timeUs) {
    phase_ = Phase::Fixation;
    phaseEndUs_ = timeUs + static_cast<std::int64_t>(Uniform(350.0, 900.0) * 1000.0);
}

void GazeGenerator::BeginSaccade(std::int64_t timeUs, const GazePoint& to) {
    phase_ = Phase::Saccade;
    saccadeFrom_ = position_;
    saccadeTo_ = to;
    saccadeStartUs_ = timeUs;
    phaseEndUs_ = timeUs + static_cast<std::int64_t>(Uniform(30.0, 50.0) * 1000.0);
}

QvSample GazeGenerator::Next(std::int64_t timeUs, const std::optional<GazePoint>& target, QvTrackingStatus& status) {
    if (!started_) {
        started_ = true;
        position_ = tour_.front();
        nextPoint_ = 1 % tour_.size();
        BeginFixation(timeUs);
        nextBlinkUs_ = timeUs + settings_.blinkIntervalMs * 1000LL;
    }

    // Phase changes. A calibration point draws the gaze at once.
    if (target && phase_ != Phase::Saccade &&
        std::hypot(target->x - position_.x, target->y - position_.y) > 2.0 * kFixationNoisePx) {
        // Not during a saccade: restarting it on each sample would hold progress at 0 and the gaze
        // would never arrive. A blink, though, is cut short. Targets within 8 px, twice the noise,
        // start no jump here.
        BeginSaccade(timeUs, *target);
    } else if (timeUs >= phaseEndUs_) {
        if (phase_ == Phase::Saccade) {
            position_ = saccadeTo_;
            BeginFixation(timeUs);
        } else if (phase_ == Phase::Blink) {
            BeginFixation(timeUs);
        } else {
            BeginSaccade(timeUs, target ? *target : tour_[nextPoint_]);
            // The index moves only for the tour's own jumps, so the tour resumes where it stopped
            // when the target is gone.
            if (!target)
                nextPoint_ = (nextPoint_ + 1) % tour_.size();
        }
    }
    // A blink that falls due during a saccade waits for the next fixation. With 4000 ms set, the
    // following one is due 3200 to 4800 ms after this one began.
    if (settings_.blinkIntervalMs > 0 && timeUs >= nextBlinkUs_ && phase_ == Phase::Fixation) {
        phase_ = Phase::Blink;
        phaseEndUs_ = timeUs + static_cast<std::int64_t>(Uniform(120.0, 220.0) * 1000.0);
        nextBlinkUs_ = timeUs + static_cast<std::int64_t>(settings_.blinkIntervalMs * Uniform(0.8, 1.2) * 1000.0);
    }

    headX_ = std::clamp(headX_ + Noise(0.05), -40.0, 40.0);
    headY_ = std::clamp(headY_ + Noise(0.05), -30.0, 30.0);
    headZ_ = std::clamp(headZ_ + Noise(0.1), -80.0, 80.0);

    QvSample sample{};
    sample.timestamp = timeUs;
    status = QvTrackingStatus{};
    status.timestamp = timeUs;
    if (phase_ == Phase::Blink)
        return sample;  // eyes closed: every value missing

    GazePoint gaze = position_;
    if (phase_ == Phase::Saccade) {
        // The phase lasts at least 30 ms, so the divisor is not zero. At 10 ms into a 40 ms jump
        // from x 960 to 1536, progress is 0.25 and x is 1104.
        double progress =
            static_cast<double>(timeUs - saccadeStartUs_) / static_cast<double>(phaseEndUs_ - saccadeStartUs_);
        progress = std::clamp(progress, 0.0, 1.0);
        gaze.x = saccadeFrom_.x + (saccadeTo_.x - saccadeFrom_.x) * progress;
        gaze.y = saccadeFrom_.y + (saccadeTo_.y - saccadeFrom_.y) * progress;
        position_ = gaze;
    }
    // Noise never pushes a gaze on the screen past its edge; a look past the edge (where a real
    // tracker still sees the eyes) stays there.
    auto onScreen = [](double value, double intended, std::int32_t size) {
        // The test is on the gaze before noise. On a width of 1920, 1918 with 4 px of noise is
        // held at 1919, while a gaze at 1950 keeps its noise.
        if (intended < 1.0 || intended > size - 1.0)
            return value;
        return std::clamp(value, 1.0, size - 1.0);
    };
    double pupil = 3.5 + Noise(0.05);
    QvEyeSample* eyes[] = {&sample.leftEye, &sample.rightEye};
    for (int i = 0; i < 2; ++i) {
        QvEyeSample& eye = *eyes[i];
        eye.gazeX = onScreen(gaze.x + Noise(kFixationNoisePx) + i * kRightEyeOffsetPx, gaze.x, settings_.screenWidth);
        eye.gazeY = onScreen(gaze.y + Noise(kFixationNoisePx), gaze.y, settings_.screenHeight);
        eye.pupilDiameter = pupil;
        eye.eyePositionX = NonZero(headX_ + (i == 0 ? -0.5 : 0.5) * kEyeDistanceMm);
        eye.eyePositionY = NonZero(headY_);
        eye.eyePositionZ = kBestDistanceMm + headZ_;
    }

    // Relative positions in [-1, 1] of the tracking box, ratings well inside the range.
    QvEyeStatus* blocks[] = {&status.leftEye, &status.rightEye, &status.bothEyes};
    // The order of the blocks fits side: left, right, middle. At most 40 mm of sway plus 31.5 mm
    // to an eye gives 71.5 / 150, about 0.48, and a rating of about 0.29.
    for (int i = 0; i < 3; ++i) {
        double side = i == 0 ? -0.5 : i == 1 ? 0.5 : 0.0;
        QvEyeStatus& block = *blocks[i];
        block.relativePositionX = NonZero((headX_ + side * kEyeDistanceMm) / 150.0);
        block.relativePositionY = NonZero(headY_ / 100.0);
        block.relativePositionZ = NonZero(headZ_ / 200.0);
        block.positionRatingX = NonZero(block.relativePositionX * 0.6);
        block.positionRatingY = NonZero(block.relativePositionY * 0.6);
        block.positionRatingZ = NonZero(block.relativePositionZ * 0.6);
    }
    return sample;
}
