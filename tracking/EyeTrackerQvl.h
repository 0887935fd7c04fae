// The two device families of the tracker adapter (EyeTrackerNorvale.h).
//
// EyeTrackerQvl, the first family: loads the library, registers the callbacks, starts its server
// "eyetracking-Server.exe" itself and connects locally first. EyeTrackerQvlNG, the second: its
// server "QuarvelNG-Server.exe" is started by the library after the maker's auxiliary program; a
// short calibration settles the device after each connect, a freshly connected device counts as
// provisionally calibrated, and shutdown also ends the server.
#pragma once

#include "tracking/EyeTrackerNorvale.h"

class EyeTrackerQvl : public EyeTrackerNorvale {
public:
    static constexpr wchar_t kServerProcessName[] = L"eyetracking-server.exe";

    explicit EyeTrackerQvl(TrackerAdapterSetup setup = {});

    // kInitialized, kLibraryMissing (state 1) or kLibraryTooOld (state 2).
    int32_t initialize() override;
    bool unregisterCallbacks() override;
    bool registerCallbacks() override;
    uint32_t findServerProcess(HANDLE* out) override;
    int32_t startServer() override;
    int32_t connect() override;
    int32_t getAccuracy(QvAccuracy* accuracy, int32_t unused) override;
    bool isDeviceNameSupported(const StringW& name) override;
};

class EyeTrackerQvlNG : public EyeTrackerQvl {
public:
    static constexpr wchar_t kServerProcessName[] = L"QuarvelNG-Server.exe";

    explicit EyeTrackerQvlNG(TrackerAdapterSetup setup = {});

    // Also gives back the processor idle states, ends the server and runs the auxiliary program.
    int32_t shutdown() override;
    // A provisional calibration is saved only while the program is suspended.
    bool saveCalibration(const StringW& name) override;
    // Loads twice when the tracker reports qualities; a failed first load keeps the previous name.
    bool loadCalibration(const StringW& name) override;
    CalibrationLoad loadCalibrationChecked(const StringW& name) override;
    uint32_t findServerProcess(HANDLE* out) override;
    int32_t startServer() override;
    int32_t connect() override;
    bool isDeviceNameSupported(const StringW& name) override;

    // Runs the maker's auxiliary program beside the program and returns its exit code; 0 when it
    // is missing, cannot be started or does not end within 8 s.
    uint32_t runLutTool();
};
