// The tracker adapter: the tracker interface over the maker's library QuarvelAPI.dll
// (QuarvelApi.h). Class tree: EyeTrackerAPI <- EyeTrackerNorvale <- EyeTrackerQvl <- EyeTrackerQvlNG;
// start-up creates one EyeTrackerQvlNG and hands it to EyeTracker::SetApi.
//
// - EyeTrackerNorvale (this file): everything both device families share: the callbacks and the
//   conversion of the library's records, shutdown, calibration (EyeTrackerCalibration.cpp), the
//   tracker settings (EyeTrackerSettings.cpp) and the connection thread (EyeTrackerConnection.cpp).
// - EyeTrackerQvl, EyeTrackerQvlNG (EyeTrackerQvl.h): loading the library, the callbacks'
//   registration, the server and connect operations of each family.
//
// Threads: the library calls sampleCallback and calibrationCallback on threads of its own; the
// connection thread supervises server and connection; the interface operations run on their
// callers' threads (GUI threads, the remote control, the connection thread). The library's
// callbacks reach only an adapter that registered them and has not begun to shut down, so none
// runs into an adapter (or a manager) that is going away.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Time.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/PrimedPointFilter.h"
#include "tracking/QuarvelApi.h"
#include "tracking/QuarvelLibrary.h"

class EyeTracker;
struct PowerFunctions;

// The long waits of the connection thread. The program uses the defaults; tests shorten them.
struct ConnectionTimings {
    int32_t presenceCheckMs = 5000;    // between two hardware presence checks
    int32_t deadConnectionMs = 15000;  // a connection without samples for this long is dropped
    int32_t giveUpMs = 30000;          // one server-start attempt may take this long before the next
};

// Where the adapter finds its library, whom it reports to and what it may start. The program uses
// the defaults; tests point the adapter at a registry key, a folder and a manager of their own.
struct TrackerAdapterSetup {
    EyeTracker* manager = nullptr;  // null: EyeTracker::Instance()
    QvLibraryLocation library;
    bool startConnection = true;     // false: initialize starts no connection thread (the test drives it)
    std::wstring serverProcessName;  // empty: the family's own server program
    ConnectionTimings timings;
    const PowerFunctions* power = nullptr;  // the processor idle-state switch; null: the system's
};

// The points of a calibration method on the tracked screen. A screen larger than maxDiagonalInches
// gets a smaller calibration area at its bottom edge, where the tracker is mounted. Methods without
// a table (0, negative, 3, 4, 6, 7, 8) have no points.
std::vector<CalibrationPointPlacement> CalibrationPoints(int32_t method, const ScreenInfo& screen,
                                                         double maxDiagonalInches);

class EyeTrackerNorvale : public EyeTrackerAPI {
public:
    static constexpr int32_t kInitialized = 1;
    static constexpr int32_t kLibraryMissing = 201;
    static constexpr int32_t kLibraryTooOld = 132;

    explicit EyeTrackerNorvale(TrackerAdapterSetup setup);
    ~EyeTrackerNorvale() override;

    // Stops the connection thread, unregisters the callbacks and ends the use of the server.
    // Callbacks that arrive from its start on are ignored. Safe to call twice.
    int32_t shutdown() override;
    bool applyGeometry() override;
    bool changeCalibrationPoint(int32_t number, int32_t x, int32_t y) override;
    bool calibrate(int32_t method) override;
    bool recalibrateFirstFlaggedPoint() override;
    bool recalibratePoint(int32_t number) override;
    bool abortCalibration() override;
    int32_t getCalibrationStatus() override;
    bool acceptCalibrationPoint() override;
    bool abortCalibrationPoint() override;
    bool getCalibrationQuality(int32_t number, CalibrationQuality* out) override;
    bool saveCalibration(const StringW& name) override;
    bool loadCalibration(const StringW& name) override;
    CalibrationLoad loadCalibrationChecked(const StringW& name) override;
    void refreshScreen() override;
    void setScreen(const ScreenInfo& screen) override;
    bool getTimestamp(int64_t* out) override;
    bool setTrackingMode(int32_t mode) override;
    StringW getSerialNumber() override;
    void wakeConnection() override;
    bool resetGeometry() override;
    bool setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle) override;
    bool getGeometry(int32_t* height, int32_t* depth, int32_t* angle) override;
    // Stored for the next connect in every state; while tracking also switched at once.
    bool setLowPowerPickUp(bool on) override;
    int32_t getMaxScreenDiagonal() override;

    // The operations of the adapters, in this order.
    virtual bool unregisterCallbacks() = 0;
    virtual bool registerCallbacks() = 0;
    // The id of the family's server process, 0 when none runs; *out (when given) receives an open
    // handle on it, which the caller closes.
    virtual uint32_t findServerProcess(HANDLE* out) = 0;
    virtual int32_t startServer() = 0;
    virtual void startConnectionThread();
    virtual int32_t connect() = 0;
    virtual int32_t getAccuracy(QvAccuracy* accuracy, int32_t unused) = 0;
    virtual bool isDeviceNameSupported(const StringW& name) = 0;

    // Handed to the library by registerCallbacks; called on the library's threads.
    static int32_t QV_CALL sampleCallback(QvSample sample);
    static int32_t QV_CALL calibrationCallback(QvCalibrationPoint point);
    // Converts a sample (0.0 becomes NaN), hands it to the manager, then fetches and converts the
    // status record that goes with it.
    void processSample(const QvSample& sample);

    // Writes the tracked screen's size and the mounting geometry to the tracker when they differ.
    void pushGeometry();
    // Loads the named calibration again, or applies the provisional one, when the tracker reports
    // that it is not calibrated.
    void ensureCalibrated();
    // Forgets the cached serial number, so the next device is asked again.
    void clearSerialNumber();

    // The connection thread's body and the processor idle-state switch it uses.
    void connectionProc();
    void disableIdleStates();
    void restoreIdleStates();
    // The hardware presence: the USB checkers, or the stand-in library's own answer when the bound
    // library is the stand-in. sola receives whether the device is of the maker's own family.
    int32_t queryPresence(bool& sola);

    EyeTracker* Manager() const { return manager_; }
    bool IsSolaDevice() const { return solaDevice.load(); }

protected:
    // The library's functions once a usable library is bound; otherwise every pointer is null.
    const QvFunctions& Qv() const;

    // Calls a library function; kQvFailed when it is not bound.
    template <typename Function, typename... Args>
    static int32_t CallQv(Function function, Args... args) {
        return function ? function(args...) : kQvFailed;
    }

    // initialize of both families: loads, binds and checks the library, then starts the connection.
    int32_t loadLibrary();
    // Directs the library's callbacks to this adapter (refused once shutdown began) or away from it.
    void attachCallbacks();
    void detachCallbacks();
    // Stores the current calibration under name (calibrationName when empty). A provisional
    // calibration is refused unless provisionalAllowed; with failureMakesProvisional a failed save
    // marks the calibration provisional, otherwise the mark stays as it was.
    bool saveNamedCalibration(const StringW& name, bool provisionalAllowed, bool failureMakesProvisional);
    // calibrationName, read under fieldLock.
    StringW currentCalibrationName() const;
    void setCalibrationName(const StringW& name);
    // The narrow, URL-encoded form of calibrationName that the library takes.
    std::string encodedCalibrationName() const;
    // Passes a new screen size to the library (resolution, or a calibration set-up on libraries
    // without qv_SetResolution).
    void tellLibraryScreen(const ScreenInfo& screen);
    // The server program to look for: the family's own, unless the setup names another.
    std::wstring serverProcessName(const wchar_t* familyServer) const;
    const ConnectionTimings& timings() const { return setup_.timings; }
    // Waits up to ms for the connection thread's stop event (and wake event when asked); true when
    // the thread is asked to stop.
    bool waitOrStop(DWORD ms, bool wakeToo = false);
    // Sends WM_CLOSE to the server's visible window (at most one); a server that was just started
    // gets the time to come up and show it.
    void closeServerWindow(uint32_t pid, bool justStarted);
    // Waits until a freshly started server waits for input; false on a stop request or when it never does.
    bool waitForServerInput(uint32_t pid);

    WorkerThread connection;
    std::atomic<Time> lastSampleTime{Time()};
    Time lastPresenceCheck;
    Time lastServerCheck;
    HMODULE library = nullptr;  // never freed: the library's threads may outlive the adapter
    UniqueEvent wakeEvent;
    double positionFactors[3] = {1.0, 1.0, -1.0};
    double ratingFactors[3] = {1.0, 1.0, 1.0};
    StringW serialNumber;  // under fieldLock
    std::atomic<bool> provisionalCalibration{false};
    std::atomic<bool> presenceCheckRequested{false};
    std::atomic<bool> primeCalibration{false};
    std::atomic<bool> solaDevice{false};

private:
    TrackerAdapterSetup setup_;
    EyeTracker* manager_;
    QvFunctions qv_;
    std::atomic<bool> bound_{false};
    std::atomic<bool> idleStatesDisabledHere_{false};  // this adapter switched the idle states off
    std::atomic<bool> shuttingDown_{false};
    PrimedPointFilter primedPoints_;  // holds back the priming's report of its first point
};
