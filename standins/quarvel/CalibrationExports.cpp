// Calibration: set-up, points, status and quality, and calibrations kept by name. Every call
// needs a connection to the server; the points a calibration shows are announced afterwards
// through the calibration callback, on the library's thread.
#include <string>

#include "standins/quarvel/CalibrationStore.h"
#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "standins/quarvel/TrackerState.h"

namespace {

// Runs step on the connected tracker under its lock and announces what it asked to show.
template <typename Step>
std::int32_t WithConnection(Step step) {
    // Filled by step under the lock and handed to Delivery only after it; a call without a
    // connection returns early and announces nothing.
    CalibrationMachine::Announcements announce;
    std::int32_t result;
    {
        TrackerState& tracker = Tracker();
        std::scoped_lock lock(tracker.lock);
        if (!tracker.IsConnected())
            return kQvSimNotConnected;
        result = step(tracker, announce);
    }
    // The inner block has ended, so the tracker's lock is released before Delivery is entered.
    Delivery::Instance().Announce(announce);
    return result;
}

// The next scripted answer of a call, or kQvOk when none is left.
std::int32_t TakeScripted(std::deque<std::int32_t>& codes) {
    if (codes.empty())
        return kQvOk;
    // A queued kQvOk is used up as well and lets its call go on to the real operation, so a script
    // can place a failure at a later call.
    std::int32_t code = codes.front();
    codes.pop_front();
    return code;
}

// A name for the journal: the caller's text when it is a valid name.
const char* JournalName(const char* name) {
    // Callers write the journal before they check the name, so null or overlong text must not
    // reach the %s there.
    return CalibrationStore::IsValidName(name) ? name : "<invalid>";
}

}  // namespace

extern "C" {

std::int32_t QV_CALL qv_SetupCalibration(QvCalibrationSetup* setup) {
    if (setup == nullptr) {
        EnterCall("qv_SetupCalibration", "null");
        return kQvFailed;
    }
    EnterCall("qv_SetupCalibration", "method=%d, display=%d", setup->method, setup->displayDevice);
    QvCalibrationSetup copy = *setup;
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        // The screen size is read now and fixes the default points: at 1920x1080, point 2 lands at
        // 960-384=576, 540-216=324. A later change of the screen size leaves them where they are.
        return tracker.calibration.Setup(copy, tracker.generator.screenWidth, tracker.generator.screenHeight);
    });
}

std::int32_t QV_CALL qv_ChangeCalibrationPoint(std::int32_t number, std::int32_t x, std::int32_t y) {
    EnterCall("qv_ChangeCalibrationPoint", "%d, %d, %d", number, x, y);
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        // Only the prepared points move. A running calibration works on the copy made at its
        // start, so the move shows from the next qv_Calibrate on.
        return tracker.calibration.MovePoint(number, x, y);
    });
}

std::int32_t QV_CALL qv_Calibrate() {
    EnterCall("qv_Calibrate");
    return WithConnection([](TrackerState& tracker, CalibrationMachine::Announcements& announce) {
        // Announces point 1, or nothing for method 0, which is calibrated at once. Fails without a
        // set-up or while a calibration runs.
        return tracker.calibration.Start(announce);
    });
}

std::int32_t QV_CALL qv_AcceptCalibrationPoint() {
    EnterCall("qv_AcceptCalibrationPoint");
    return WithConnection([](TrackerState& tracker, CalibrationMachine::Announcements& announce) {
        // A scripted failure leaves the machine untouched: the same point stays current and the
        // next call can still accept it. Without a connection no code is used up.
        std::int32_t scripted = TakeScripted(tracker.acceptCodes);
        if (scripted != kQvOk)
            return scripted;
        return tracker.calibration.AcceptPoint(announce);
    });
}

std::int32_t QV_CALL qv_AbortCalibrationPoint() {
    EnterCall("qv_AbortCalibrationPoint");
    return WithConnection([](TrackerState& tracker, CalibrationMachine::Announcements& announce) {
        // The point is flagged as skipped and the next one is shown. Skipping the last point still
        // ends in kQvCalibrated, with point 0 announced.
        return tracker.calibration.SkipPoint(announce);
    });
}

std::int32_t QV_CALL qv_AbortCalibration() {
    EnterCall("qv_AbortCalibration");
    return WithConnection(
        [](TrackerState& tracker, CalibrationMachine::Announcements&) { return tracker.calibration.Abort(); });
}

std::int32_t QV_CALL qv_RecalibrateOnePoint(std::int32_t number) {
    EnterCall("qv_RecalibrateOnePoint", "%d", number);
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements& announce) {
        // Needs a finished calibration that has this point. The machine works on a copy of it, so
        // the other points keep their values, and one accept or skip ends the run.
        return tracker.calibration.RecalibratePoint(number, announce);
    });
}

std::int32_t QV_CALL qv_GetCalibrationStatus(std::int32_t* status) {
    EnterCall("qv_GetCalibrationStatus");
    // Checked before the connection, so null gives kQvFailed even when disconnected.
    if (status == nullptr)
        return kQvFailed;
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        *status = tracker.calibration.Status();
        return kQvOk;
    });
}

std::int32_t QV_CALL qv_GetCalibrationQuality(std::int32_t number, QvCalibrationQuality* left,
                                              QvCalibrationQuality* right) {
    EnterCall("qv_GetCalibrationQuality", "%d", number);
    if (left == nullptr || right == nullptr)
        return kQvFailed;
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        // A point without data is no failure here: the call returns kQvOk and both records carry
        // kQvNoPoint as their number.
        tracker.calibration.Quality(number, *left, *right);
        return kQvOk;
    });
}

std::int32_t QV_CALL qv_SaveCalibration(const char* name) {
    EnterCall("qv_SaveCalibration", "\"%s\"", JournalName(name));
    if (!CalibrationStore::IsValidName(name))
        return kQvFailed;
    std::string key(name);
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        std::int32_t scripted = TakeScripted(tracker.saveCodes);
        if (scripted != kQvOk)
            return scripted;
        // Active() counts only in this state. While a calibration or a recalibration of one point
        // runs, saving fails.
        if (tracker.calibration.Status() != kQvCalibrated)
            return kQvFailed;
        return tracker.calibrations.Save(key, tracker.calibration.Active()) ? kQvOk : kQvFailed;
    });
}

std::int32_t QV_CALL qv_LoadCalibration(const char* name) {
    EnterCall("qv_LoadCalibration", "\"%s\"", JournalName(name));
    if (!CalibrationStore::IsValidName(name))
        return kQvFailed;
    std::string key(name);
    return WithConnection([&](TrackerState& tracker, CalibrationMachine::Announcements&) {
        std::int32_t scripted = TakeScripted(tracker.loadCodes);
        if (scripted != kQvOk)
            return scripted;
        // The pointer leads into the store's map, so it is used only under the lock that this step
        // runs in.
        const StoredCalibration* stored = tracker.calibrations.Find(key);
        if (stored == nullptr)
            return kQvFailed;
        // Copies the stored calibration and aborts one that is still running.
        tracker.calibration.Use(*stored);
        return kQvOk;
    });
}
}
