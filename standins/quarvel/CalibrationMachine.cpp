#include "standins/quarvel/CalibrationMachine.h"

namespace {

// The most points a calibration of this tracker has.
constexpr std::int32_t kMaxPoints = 13;

// Where a point sits until the program moves it: the centre, then a ring around it.
StoredPoint DefaultPoint(std::int32_t number, std::int32_t width, std::int32_t height) {
    static constexpr std::int32_t kOffsets[][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},  {0, -1}, {1, 0},
                                                   {0, 1}, {-1, 0},  {-2, 0}, {2, 0},  {0, -2}, {0, 2}};
    const auto& offset = kOffsets[(number - 1) % kMaxPoints];
    StoredPoint point;
    point.x = width / 2 + offset[0] * width * 2 / 10;
    point.y = height / 2 + offset[1] * height * 2 / 10;
    return point;
}

}  // namespace

std::int32_t CalibrationMachine::Setup(const QvCalibrationSetup& setup, std::int32_t screenWidth,
                                       std::int32_t screenHeight) {
    if (setup.method < 0 || setup.method > kMaxPoints)
        return kQvFailed;
    // A new set-up replaces a calibration that is still running, as if it had been aborted.
    if (status_ == kQvCalibrating)
        Abort();
    setup_ = setup;
    hasSetup_ = true;
    prepared_ = StoredCalibration{};
    prepared_.method = setup.method;
    for (std::int32_t number = 1; number <= setup.method; ++number)
        prepared_.points[number] = DefaultPoint(number, screenWidth, screenHeight);
    return kQvOk;
}

std::int32_t CalibrationMachine::MovePoint(std::int32_t number, std::int32_t x, std::int32_t y) {
    auto point = prepared_.points.find(number);
    if (!hasSetup_ || point == prepared_.points.end())
        return kQvFailed;
    point->second.x = x;
    point->second.y = y;
    return kQvOk;
}

std::int32_t CalibrationMachine::Start(Announcements& announce) {
    if (!hasSetup_ || status_ == kQvCalibrating)
        return kQvFailed;
    previousStatus_ = status_;
    if (prepared_.method == 0) {
        // A calibration without points is done at once.
        active_ = prepared_;
        status_ = kQvCalibrated;
        return kQvOk;
    }
    running_ = prepared_;
    status_ = kQvCalibrating;
    singlePoint_ = false;
    currentPoint_ = 1;
    Announce(announce);
    return kQvOk;
}

std::int32_t CalibrationMachine::AcceptPoint(Announcements& announce) {
    if (status_ != kQvCalibrating)
        return kQvFailed;
    FinishPoint(0, announce);
    return kQvOk;
}

std::int32_t CalibrationMachine::SkipPoint(Announcements& announce) {
    if (status_ != kQvCalibrating)
        return kQvFailed;
    FinishPoint(1, announce);
    return kQvOk;
}

std::int32_t CalibrationMachine::Abort() {
    if (status_ != kQvCalibrating)
        return kQvFailed;
    // The calibration in use before stays in use.
    status_ = previousStatus_;
    currentPoint_ = 0;
    return kQvOk;
}

std::int32_t CalibrationMachine::RecalibratePoint(std::int32_t number, Announcements& announce) {
    if (status_ != kQvCalibrated || active_.points.count(number) == 0)
        return kQvFailed;
    previousStatus_ = status_;
    running_ = active_;
    status_ = kQvCalibrating;
    singlePoint_ = true;
    currentPoint_ = number;
    Announce(announce);
    return kQvOk;
}

void CalibrationMachine::FinishPoint(std::int32_t flag, Announcements& announce) {
    running_.points[currentPoint_].flag = flag;
    if (!singlePoint_ && currentPoint_ < running_.method) {
        ++currentPoint_;
        Announce(announce);
        return;
    }
    // The status is final before point 0 is announced, so whoever hears the end finds it calibrated.
    active_ = running_;
    status_ = kQvCalibrated;
    currentPoint_ = 0;
    announce.push_back(QvCalibrationPoint{0, 0, 0});
}

void CalibrationMachine::Announce(Announcements& announce) const {
    if (std::optional<QvCalibrationPoint> point = CurrentPoint())
        announce.push_back(*point);
}

std::optional<QvCalibrationPoint> CalibrationMachine::CurrentPoint() const {
    if (status_ != kQvCalibrating)
        return std::nullopt;
    auto point = running_.points.find(currentPoint_);
    if (point == running_.points.end())
        return std::nullopt;
    return QvCalibrationPoint{currentPoint_, point->second.x, point->second.y};
}

void CalibrationMachine::Use(const StoredCalibration& calibration) {
    if (status_ == kQvCalibrating)
        Abort();
    active_ = calibration;
    status_ = kQvCalibrated;
}

void CalibrationMachine::Quality(std::int32_t number, QvCalibrationQuality& left, QvCalibrationQuality& right) const {
    left = QvCalibrationQuality{};
    left.number = kQvNoPoint;
    right = left;
    auto point = active_.points.find(number);
    if (status_ != kQvCalibrated || point == active_.points.end())
        return;
    // Believable deviations in degrees: small for an accepted point, large for a skipped one.
    double base = point->second.flag ? 2.0 : 0.25 + 0.03 * number;
    for (QvCalibrationQuality* eye : {&left, &right}) {
        eye->number = number;
        eye->x = point->second.x;
        eye->y = point->second.y;
        for (int i = 0; i < 4; ++i)
            eye->values[i] = base + 0.01 * i;
        eye->flag = point->second.flag;
        eye->value56 = point->second.flag ? 0.0 : 1.0;
        base += 0.02;  // the right eye a little worse
    }
}
