// The stand-in's calibration: the point-by-point state machine, quality records, calibrations kept
// by name (in memory and in a file) with scripted failures, and the journal of calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "SimFixture.h"
#include "support/TempFolder.h"

namespace {

using simtest::gReceived;
using simtest::SimFixture;

// Drives the library's calibration calls through qv and checks their answers, the announcements
// gathered in gReceived and the journal. StartCalibration sets up a run, moves its points and
// starts it; Answer then accepts or skips the shown point. Both wait for delivery, so a test can
// read the announcements right after them. The order is fixed: points are moved after the setup,
// which says how many there are, and before the start, which announces the first. Announcements
// pile up during a test until it clears gReceived.
class QuarvelCalibration : public SimFixture {
protected:
    // Sets up a calibration with points moved to (100 n, 10 n) and starts it.
    void StartCalibration(std::int32_t method) {
        QvCalibrationSetup setup = MakeQvCalibrationSetup(method, 0);
        // An ASSERT that fails in this helper leaves only the helper; the calling test goes on
        // with its own checks.
        ASSERT_EQ(qv.qv_SetupCalibration(&setup), kQvOk);
        // Points are numbered from 1 and method is also their count: method 2 moves point 1 to
        // (100, 10) and point 2 to (200, 20). With method 0 the loop does nothing.
        for (std::int32_t n = 1; n <= method; ++n)
            ASSERT_EQ(qv.qv_ChangeCalibrationPoint(n, 100 * n, 10 * n), kQvOk);
        ASSERT_EQ(qv.qv_Calibrate(), kQvOk);
        // Announcements come through a callback, so without this wait a test could look at
        // gReceived too early.
        ASSERT_TRUE(sim.WaitDelivered());
    }
    // Uses EXPECT because ASSERT cannot be used in a method that returns a value; after a failed
    // call the caller normally gets the initial 0.
    std::int32_t Status() {
        std::int32_t status = 0;
        EXPECT_EQ(qv.qv_GetCalibrationStatus(&status), kQvOk);
        return status;
    }
    // Accepts (or skips) the shown point and waits for the next announcement.
    void Answer(bool accept) {
        // qv_AbortCalibrationPoint gives up only the shown point and the run moves on, whereas
        // qv_AbortCalibration ends the whole run.
        ASSERT_EQ(accept ? qv.qv_AcceptCalibrationPoint() : qv.qv_AbortCalibrationPoint(), kQvOk);
        ASSERT_TRUE(sim.WaitDelivered());
    }
    // Numbers in order of arrival, including the closing 0.
    std::vector<std::int32_t> AnnouncedNumbers() {
        std::vector<std::int32_t> numbers;
        for (const QvCalibrationPoint& point : gReceived.Points())
            numbers.push_back(point.number);
        return numbers;
    }
};

TEST_F(QuarvelCalibration, EverythingNeedsTheServer) {
    QvCalibrationSetup setup = MakeQvCalibrationSetup(5, 0);
    std::int32_t status = 0;
    // Without a server the answer is kQvSimNotConnected, which differs from the kQvFailed that a
    // connected library gives to a request it cannot carry out.
    EXPECT_EQ(qv.qv_SetupCalibration(&setup), kQvSimNotConnected);
    EXPECT_EQ(qv.qv_Calibrate(), kQvSimNotConnected);
    EXPECT_EQ(qv.qv_GetCalibrationStatus(&status), kQvSimNotConnected);
    EXPECT_EQ(qv.qv_SaveCalibration("Tessivo_A"), kQvSimNotConnected);
}

TEST_F(QuarvelCalibration, MethodZeroCompletesAtOnce) {
    ConnectAndListen();
    EXPECT_EQ(Status(), kQvNotCalibrated);
    StartCalibration(0);
    EXPECT_EQ(Status(), kQvCalibrated);
    EXPECT_TRUE(gReceived.Points().empty()) << "no point to show";
    QvCalibrationQuality left, right;
    ASSERT_EQ(qv.qv_GetCalibrationQuality(1, &left, &right), kQvOk);
    // Asking for a point that does not exist is no error: the call succeeds and the record's
    // number says that there is none.
    EXPECT_EQ(left.number, kQvNoPoint);
}

TEST_F(QuarvelCalibration, PointsAreAnnouncedOneByOneAndTheEndAnnouncesPointZero) {
    ConnectAndListen();
    StartCalibration(5);
    EXPECT_EQ(Status(), kQvCalibrating);
    Answer(true);
    Answer(true);
    Answer(false);  // point 3 skipped
    Answer(true);
    Answer(true);
    // Five answers give six announcements: the start announces point 1, each of the first four
    // answers the next point, and the fifth answer the closing 0.
    EXPECT_EQ(AnnouncedNumbers(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 0}));
    std::vector<QvCalibrationPoint> points = gReceived.Points();
    // Point n was the nth announcement, at index n - 1; the sixth entry is the end and has no
    // position to compare.
    for (std::int32_t n = 1; n <= 5; ++n) {
        EXPECT_EQ(points[n - 1].x, 100 * n);
        EXPECT_EQ(points[n - 1].y, 10 * n);
    }
    EXPECT_EQ(Status(), kQvCalibrated);
    EXPECT_EQ(qv.qv_AcceptCalibrationPoint(), kQvFailed) << "nothing runs any more";

    QvCalibrationQuality left, right;
    // A skipped point still has a record with its number and position; only the flag sets it apart
    // from an accepted one such as point 2.
    ASSERT_EQ(qv.qv_GetCalibrationQuality(3, &left, &right), kQvOk);
    EXPECT_EQ(left.number, 3);
    EXPECT_EQ(left.x, 300);
    EXPECT_NE(left.flag, 0) << "the skipped point is flagged";
    ASSERT_EQ(qv.qv_GetCalibrationQuality(2, &left, &right), kQvOk);
    EXPECT_EQ(right.flag, 0);
    EXPECT_GT(left.values[0], 0.0);
    ASSERT_EQ(qv.qv_GetCalibrationQuality(6, &left, &right), kQvOk);
    EXPECT_EQ(left.number, kQvNoPoint);
    EXPECT_EQ(right.number, kQvNoPoint);

    // One point again: it is announced, then the end.
    gReceived.Clear();
    // Repeats the point skipped above, so that accepting it now must clear its flag.
    ASSERT_EQ(qv.qv_RecalibrateOnePoint(3), kQvOk);
    ASSERT_TRUE(sim.WaitDelivered());
    EXPECT_EQ(Status(), kQvCalibrating);
    Answer(true);
    EXPECT_EQ(AnnouncedNumbers(), (std::vector<std::int32_t>{3, 0}));
    ASSERT_EQ(qv.qv_GetCalibrationQuality(3, &left, &right), kQvOk);
    EXPECT_EQ(left.flag, 0);
    EXPECT_EQ(qv.qv_RecalibrateOnePoint(7), kQvFailed) << "no such point";
}

// Covers both cases: a first run that is aborted leaves nothing calibrated, a later one brings
// back the calibration finished before it.
TEST_F(QuarvelCalibration, AbortRestoresThePreviousStatus) {
    ConnectAndListen();
    StartCalibration(2);
    ASSERT_EQ(qv.qv_AbortCalibration(), kQvOk);
    EXPECT_EQ(Status(), kQvNotCalibrated);

    StartCalibration(1);
    Answer(true);
    ASSERT_EQ(Status(), kQvCalibrated);
    StartCalibration(2);
    ASSERT_EQ(qv.qv_AbortCalibration(), kQvOk);
    EXPECT_EQ(Status(), kQvCalibrated);
    QvCalibrationQuality left, right;
    ASSERT_EQ(qv.qv_GetCalibrationQuality(1, &left, &right), kQvOk);
    EXPECT_EQ(left.x, 100) << "the calibration in use before";
    // Point 1 lies at x = 100 in both runs, so it is the missing point 2 that tells the restored
    // one-point calibration from the aborted two-point one.
    ASSERT_EQ(qv.qv_GetCalibrationQuality(2, &left, &right), kQvOk);
    EXPECT_EQ(left.number, kQvNoPoint);
    EXPECT_EQ(qv.qv_AbortCalibration(), kQvFailed);
}

TEST_F(QuarvelCalibration, CalibrationsAreKeptByName) {
    ConnectAndListen();
    EXPECT_EQ(qv.qv_SaveCalibration("Tessivo_Anna"), kQvFailed) << "nothing calibrated to save";
    StartCalibration(1);
    Answer(true);
    EXPECT_EQ(qv.qv_SaveCalibration("Tessivo_Anna"), kQvOk);
    // Three names that must be refused: empty, with a blank, and 300 characters long. The list
    // below shows that none of them was stored.
    EXPECT_EQ(qv.qv_SaveCalibration(""), kQvFailed);
    EXPECT_EQ(qv.qv_SaveCalibration("two words"), kQvFailed);
    EXPECT_EQ(qv.qv_SaveCalibration(std::string(300, 'a').c_str()), kQvFailed);
    EXPECT_EQ(sim.Command("calibrations"), "ok Tessivo_Anna");

    // Replaces the calibration in use with one that has no points, so the x = 100 read below can
    // come only from the load.
    StartCalibration(0);
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_Anna"), kQvOk);
    QvCalibrationQuality left, right;
    ASSERT_EQ(qv.qv_GetCalibrationQuality(1, &left, &right), kQvOk);
    EXPECT_EQ(left.x, 100) << "the loaded calibration is in use";
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_Ben"), kQvFailed);
}

TEST_F(QuarvelCalibration, ScriptedCodesFailSavesAndLoadsWithoutActing) {
    ConnectAndListen();
    StartCalibration(1);
    Answer(true);
    // Each call uses up one code: the save answers 0, the loads 1 and then 104. Once a list is
    // used up the calls act normally again, as the second save and the third load show.
    sim.Run("save-codes 0; load-codes 1,104");
    EXPECT_EQ(qv.qv_SaveCalibration("Tessivo_Anna"), kQvFailed);
    EXPECT_EQ(sim.Command("calibrations"), "ok") << "the failed save stored nothing";
    EXPECT_EQ(qv.qv_SaveCalibration("Tessivo_Anna"), kQvOk);
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_Anna"), kQvOk);
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_Anna"), 104);
    EXPECT_EQ(qv.qv_LoadCalibration("Tessivo_Anna"), kQvOk);
}

TEST_F(QuarvelCalibration, CalibrationsFileOutlivesAReset) {
    TempFolder folder(L"QuarvelCalibrations");
    std::string file = (folder.Path() / "calibrations.txt").string();
    sim.Run("calibrations-file " + file);
    ConnectAndListen();
    StartCalibration(2);
    Answer(true);
    Answer(false);
    ASSERT_EQ(qv.qv_SaveCalibration("Tessivo_%C3%85se"), kQvOk);

    sim.Run("reset; generator off");
    // The reset emptied the store in memory, so the name listed after the next calibrations-file
    // command must have been read from the file.
    EXPECT_EQ(sim.Command("calibrations"), "ok");
    sim.Run("calibrations-file " + file);
    EXPECT_EQ(sim.Command("calibrations"), "ok Tessivo_%C3%85se");
    ConnectAndListen();
    ASSERT_EQ(qv.qv_LoadCalibration("Tessivo_%C3%85se"), kQvOk);
    QvCalibrationQuality left, right;
    // Point 2 was the skipped one, so its record shows that position and flag both survive the way
    // through the file.
    ASSERT_EQ(qv.qv_GetCalibrationQuality(2, &left, &right), kQvOk);
    EXPECT_EQ(left.x, 200);
    EXPECT_NE(left.flag, 0) << "the flag is kept too";
    EXPECT_EQ(sim.Command("calibrations-file " + (folder.Path() / "missing" / "x.txt").string()), "ok")
        << "a missing file is an empty store";
}

TEST_F(QuarvelCalibration, JournalRecordsArgumentsAndThreads) {
    ConnectAndListen();
    uint64_t before = sim.LastSequence();
    // Fails because no calibration was set up, and shows that a refused call is recorded as well.
    ASSERT_EQ(qv.qv_ChangeCalibrationPoint(4, -5, 70), kQvFailed);
    std::thread other([&] { qv.qv_SetTrackingParameter(kQvEyeRight, kQvParameterTrackedEyes, 0); });
    // Joining before the journal is read makes the two calls its last two entries, in this order.
    other.join();
    std::vector<JournalEntry> entries = sim.Journal();
    ASSERT_GE(entries.size(), 2u);
    const JournalEntry& change = entries[entries.size() - 2];
    const JournalEntry& parameter = entries.back();
    EXPECT_GT(change.sequence, before);
    EXPECT_EQ(change.function, "qv_ChangeCalibrationPoint");
    EXPECT_EQ(change.arguments, "4, -5, 70");
    EXPECT_EQ(change.threadId, GetCurrentThreadId());
    EXPECT_EQ(parameter.function, "qv_SetTrackingParameter");
    // Constants are recorded as plain numbers: kQvEyeRight as 1 and kQvParameterTrackedEyes as 17.
    EXPECT_EQ(parameter.arguments, "1, 17, 0");
    EXPECT_NE(parameter.threadId, GetCurrentThreadId());
}

}  // namespace
