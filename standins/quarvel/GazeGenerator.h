// The simulated eyes: a believable gaze stream for the program to work with. The gaze rests on a
// point for a while with a little noise (a fixation), jumps to the next point of its script in a
// few tens of milliseconds (a saccade), and now and then the eyes close (a blink: every value of
// the sample is 0.0, "missing"). While a calibration runs, the gaze visits the point it shows.
// Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "tracking/QuarvelApi.h"

struct GazePoint {
    double x = 0.0;
    double y = 0.0;
};

struct GeneratorSettings {
    bool enabled = true;
    std::int32_t rateHz = 60;
    std::uint32_t seed = 1;
    std::int32_t blinkIntervalMs = 4000;  // 0: no blinks
    std::vector<GazePoint> points;        // empty: a tour of the screen
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;

    bool operator==(const GeneratorSettings& other) const;
};

class GazeGenerator {
public:
    explicit GazeGenerator(const GeneratorSettings& settings = GeneratorSettings());

    // The sample at device time timeUs (microseconds, increasing) and its eye-position record.
    // target, when given, is the point the eyes look for (a calibration point).
    QvSample Next(std::int64_t timeUs, const std::optional<GazePoint>& target, QvTrackingStatus& status);

private:
    enum class Phase { Fixation, Saccade, Blink };

    void BeginFixation(std::int64_t timeUs);
    void BeginSaccade(std::int64_t timeUs, const GazePoint& to);
    double Uniform(double low, double high);
    double Noise(double sigma);

    GeneratorSettings settings_;
    std::vector<GazePoint> tour_;
    std::mt19937 random_;
    Phase phase_ = Phase::Fixation;
    std::int64_t phaseEndUs_ = 0;
    std::int64_t nextBlinkUs_ = 0;
    size_t nextPoint_ = 0;
    GazePoint position_;
    GazePoint saccadeFrom_;
    GazePoint saccadeTo_;
    std::int64_t saccadeStartUs_ = 0;
    bool started_ = false;
    // The head sways slowly; millimetres from the tracker's best position.
    double headX_ = 0.0;
    double headY_ = 0.0;
    double headZ_ = 0.0;
};
