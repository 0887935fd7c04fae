// Calibration operations of the tracker adapter: calibrate with the point tables, the status and
// quality of a calibration, and calibrations kept by name in the tracker server.
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Vector.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerNorvale.h"

namespace {

// Upper end of the point numbers recalibrateFirstFlaggedPoint asks about; the tables in
// CalibrationPoints go up to 9.
constexpr int32_t kMaxCalibrationPoint = 13;
// The largest screens on which the calibration uses the whole screen, per device family.
constexpr double kFullAreaDiagonalInches = 22.0;
constexpr double kFullAreaDiagonalInchesSola = 27.0;
// Between the priming start and its abort.
constexpr DWORD kPrimeDelayMs = 100;

// p percent of length, truncated as the tracker's own tables are.
int32_t Percent(int32_t length, int32_t p) {
    // Multiplying first keeps the integer division from losing the percentage: 25 percent of 1080
    // is 27000 / 100 = 270, while 25 / 100 alone would give 0.
    return length * p / 100;
}

}  // namespace

// Positions are pixels from the screen's own top left corner, not desktop coordinates. A method
// without a table, such as 0 or -1, gives an empty list.
std::vector<CalibrationPointPlacement> CalibrationPoints(int32_t method, const ScreenInfo& screen,
                                                         double maxDiagonalInches) {
    const Rect<int>& area = screen.bounds;
    // The right and bottom edges are counted in: left 0 and right 1919 make a width of 1920.
    Vector2<int> size(area.right - area.left + 1, area.bottom - area.top + 1);
    // The centre is found on the desktop and then moved to the screen's own origin: left 1920 and
    // right 3839 give 5760 / 2 - 1920 = 960.
    int32_t cx = (area.left + area.right + 1) / 2 - area.left;
    int32_t cy = (area.top + area.bottom + 1) / 2 - area.top;
    // Millimetres to inches: 600 by 340 mm is about 689.6 mm, or 27.15 inches, just over both
    // limits. A screen left at 1 by 1 mm by refreshScreen stays far below them and is used whole.
    double diagonal = std::sqrt(static_cast<double>(screen.widthMm) * screen.widthMm +
                                static_cast<double>(screen.heightMm) * screen.heightMm) /
                      2.54 / 10.0;
    if (diagonal > maxDiagonalInches) {
        // The tracker sees only so far: a smaller area, centred, at the bottom edge of the screen.
        size *= maxDiagonalInches;
        size /= diagonal;
        // Half the reduced height above the bottom edge: with bottom - top = 1079 and a reduced
        // height of 540, cy is 1079 - 270 = 809. cx stays in the middle.
        cy = (area.bottom - area.top) - size.y / 2;
    }
    const int32_t w = size.x;
    const int32_t h = size.y;
    switch (method) {
    case 1: return {{1, cx, cy}};
    case 2: return {{1, cx - Percent(w, 30), cy - Percent(h, 30)}, {2, cx + Percent(w, 30), cy + Percent(h, 30)}};
    // The outer four form a tilted square. On a 1000 by 1000 area centred at 500, 500 they are
    // (250, 100), (900, 250), (750, 900) and (100, 750).
    case 5:
        return {{1, cx, cy},
                {2, cx - Percent(w, 25), cy - Percent(h, 40)},
                {3, cx + Percent(w, 40), cy - Percent(h, 25)},
                {4, cx + Percent(w, 25), cy + Percent(h, 40)},
                {5, cx - Percent(w, 40), cy + Percent(h, 25)}};
    // A three by three grid with a tenth of the area as margin: 1920 by 1080 gives dx = 768 and dy
    // = 432, so columns 192, 960, 1728 and rows 108, 540, 972. The corners come before the edge
    // middles.
    case 9: {
        const int32_t dx = Percent(w, 40);
        const int32_t dy = Percent(h, 40);
        return {{1, cx, cy},           {2, cx - dx, cy - dy}, {3, cx + dx, cy - dy},
                {4, cx - dx, cy + dy}, {5, cx + dx, cy + dy}, {6, cx, cy - dy},
                {7, cx + dx, cy},      {8, cx, cy + dy},      {9, cx - dx, cy}};
    }
    default: return {};
    }
}

bool EyeTrackerNorvale::calibrate(int32_t method) {
    const QvFunctions& qv = Qv();
    if (!qv.qv_SetupCalibration || !qv.qv_ChangeCalibrationPoint || !qv.qv_Calibrate)
        return false;
    ScreenInfo screen = getScreen();
    // The library gets 0 for the user's -1 as well; the difference between the two lives on in
    // provisionalCalibration alone.
    QvCalibrationSetup setup = MakeQvCalibrationSetup(std::max(method, 0), static_cast<int32_t>(screen.screen));
    primedPoints_.Clear();
    if (qv.qv_SetupCalibration(&setup) != kQvOk)
        return false;
    const double limit = solaDevice ? kFullAreaDiagonalInchesSola : kFullAreaDiagonalInches;
    const std::vector<CalibrationPointPlacement> points = CalibrationPoints(method, screen, limit);
    if (primeCalibration && method > 0) {
        // A calibration started and aborted first makes the device take the real one reliably.
        primedPoints_.Await(points);
        qv.qv_Calibrate();
        Sleep(kPrimeDelayMs);
        CallQv(qv.qv_AbortCalibration);
    }
    for (const CalibrationPointPlacement& point : points)
        qv.qv_ChangeCalibrationPoint(point.number, point.x, point.y);
    // The library's status does not tell a provisional calibration from a real one, so
    // getCalibrationStatus and saveNamedCalibration go by this flag. It is set before the start,
    // so a status read during the calibration already finds it.
    provisionalCalibration = (method == kProvisionalCalibration);
    const bool started = qv.qv_Calibrate() == kQvOk;
    if (!started)
        primedPoints_.Clear();
    return started;
}

bool EyeTrackerNorvale::changeCalibrationPoint(int32_t number, int32_t x, int32_t y) {
    return CallQv(Qv().qv_ChangeCalibrationPoint, number, x, y) == kQvOk;
}

bool EyeTrackerNorvale::recalibratePoint(int32_t number) {
    primedPoints_.Clear();
    return CallQv(Qv().qv_RecalibrateOnePoint, number) == kQvOk;
}

// Starts the flagged point with the lowest number, one per call. Numbers without quality data are
// passed over; false means that no point was flagged or that the tracker refused.
bool EyeTrackerNorvale::recalibrateFirstFlaggedPoint() {
    for (int32_t number = 1; number <= kMaxCalibrationPoint; ++number) {
        CalibrationQuality quality;
        if (getCalibrationQuality(number, &quality) && (quality.left.flag != 0 || quality.right.flag != 0))
            return recalibratePoint(number);
    }
    return false;
}

bool EyeTrackerNorvale::abortCalibration() {
    primedPoints_.Clear();
    return CallQv(Qv().qv_AbortCalibration) == kQvOk;
}

bool EyeTrackerNorvale::acceptCalibrationPoint() {
    return CallQv(Qv().qv_AcceptCalibrationPoint) == kQvOk;
}

bool EyeTrackerNorvale::abortCalibrationPoint() {
    return CallQv(Qv().qv_AbortCalibrationPoint) == kQvOk;
}

int32_t EyeTrackerNorvale::getCalibrationStatus() {
    int32_t status = 0;
    if (CallQv(Qv().qv_GetCalibrationStatus, &status) != kQvOk)
        return CalibrationUnknown;
    switch (status) {
    case kQvNotCalibrated: return NotCalibrated;
    case kQvCalibrated: return provisionalCalibration ? CalibratedProvisionally : Calibrated;
    case kQvCalibrating: return Calibrating;
    default: return CalibrationUnknown;
    }
}

// Needs data for both eyes: one eye without the point is enough for false, and out is then left as
// it was. With a null out the call just tells whether the point has data.
bool EyeTrackerNorvale::getCalibrationQuality(int32_t number, CalibrationQuality* out) {
    QvCalibrationQuality left{}, right{};
    if (CallQv(Qv().qv_GetCalibrationQuality, number, &left, &right) != kQvOk || left.number == kQvNoPoint ||
        right.number == kQvNoPoint)
        return false;
    if (out) {
        auto copy = [](const QvCalibrationQuality& from, CalibrationQualityEye& to) {
            to.number = static_cast<uint16_t>(from.number);
            to.x = from.x;
            to.y = from.y;
            std::copy(std::begin(from.values), std::end(from.values), std::begin(to.values));
            to.extra = from.value56;
            to.flag = from.flag;
        };
        copy(left, out->left);
        copy(right, out->right);
    }
    return true;
}

// An empty name saves under the name remembered last. A provisional calibration is turned away
// before the library is asked, unless provisionalAllowed is set.
bool EyeTrackerNorvale::saveNamedCalibration(const StringW& name, bool provisionalAllowed,
                                             bool failureMakesProvisional) {
    if (name.length != 0)
        setCalibrationName(name);
    if (!Qv().qv_SaveCalibration || (provisionalCalibration && !provisionalAllowed))
        return false;
    bool saved = Qv().qv_SaveCalibration(encodedCalibrationName().c_str()) == kQvOk;
    // connectionProc loads the remembered name after a reconnect, so a name that could not be
    // saved is dropped.
    if (!saved)
        setCalibrationName(StringW());
    if (failureMakesProvisional)
        provisionalCalibration = !saved;
    return saved;
}

bool EyeTrackerNorvale::saveCalibration(const StringW& name) {
    return saveNamedCalibration(name, false, true);
}

bool EyeTrackerNorvale::loadCalibration(const StringW& name) {
    return loadCalibrationChecked(name) == CalibrationLoad::Loaded;
}

// With an empty name the remembered one is loaded again, which ensureCalibrated uses. A failed
// load forgets the name, so later calls do not keep asking for it.
EyeTrackerAPI::CalibrationLoad EyeTrackerNorvale::loadCalibrationChecked(const StringW& name) {
    primedPoints_.Clear();
    if (name.length != 0)
        setCalibrationName(name);
    if (!Qv().qv_LoadCalibration)
        return CalibrationLoad::Failed;
    const int32_t result = Qv().qv_LoadCalibration(encodedCalibrationName().c_str());
    if (result != kQvOk)
        setCalibrationName(StringW());
    provisionalCalibration = false;
    if (result == kQvOk)
        return CalibrationLoad::Loaded;
    // Without a connection the library's refusal says nothing about the name.
    return result == kQvFailed && CallQv(Qv().qv_IsConnected) == kQvOk ? CalibrationLoad::NotFound
                                                                       : CalibrationLoad::Failed;
}

// Acts on a clear NotCalibrated alone: a calibration in progress or a tracker that gives no answer
// is left as it is. After a failed load by name the name is empty, so the next call applies the
// provisional calibration instead.
void EyeTrackerNorvale::ensureCalibrated() {
    if (getCalibrationStatus() != NotCalibrated)
        return;
    if (currentCalibrationName().length != 0)
        loadCalibration(StringW());  // loads calibrationName again
    else
        calibrate(kProvisionalCalibration);
}
