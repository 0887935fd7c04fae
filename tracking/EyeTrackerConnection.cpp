// The connection side of the tracker adapter: the connection thread, the server of each device
// family, connecting, the maker's auxiliary program and the processor idle states.
#include <shlwapi.h>

#include "core/ModuleFiles.h"
#include "core/PowerSettings.h"
#include "core/Process.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerQvl.h"

namespace {

// How long the auxiliary program may take before it is ended.
constexpr DWORD kLutToolTimeoutMs = 8000;

}  // namespace

// The supervisor of server and connection is not built yet: until it is, the thread only waits
// to be stopped (or woken), and the connection is driven by whoever calls startServer and connect.
void EyeTrackerNorvale::connectionProc() {
    WorkerThread* self = WorkerThread::Current();
    while (self && !self->StopRequested()) {
        HANDLE events[] = {self->StopEvent(), wakeEvent.Get()};
        WaitForMultipleObjects(wakeEvent ? 2 : 1, events, FALSE, INFINITE);
    }
}

void EyeTrackerNorvale::disableIdleStates() {
    if (Manager()->idleStatesFlag && !solaDevice)
        SetProcessorIdleDisabled(true);
}

void EyeTrackerNorvale::restoreIdleStates() {
    if (Manager()->idleStatesFlag)
        SetProcessorIdleDisabled(false);
}

uint32_t EyeTrackerQvl::findServerProcess(HANDLE* out) {
    return FindProcessByName(serverProcessName(kServerProcessName).c_str(), out);
}

// Starting the first family's server at medium integrity is not built yet; the library starts it.
int32_t EyeTrackerQvl::startServer() {
    return CallQv(Qv().qv_Start);
}

int32_t EyeTrackerQvl::connect() {
    if (CallQv(Qv().qv_ConnectLocal) == kQvOk)
        return kQvOk;
    return CallQv(Qv().qv_Connect);
}

uint32_t EyeTrackerQvlNG::findServerProcess(HANDLE* out) {
    return FindProcessByName(serverProcessName(kServerProcessName).c_str(), out);
}

// The attempts with the auxiliary program are not built yet; the library starts the server.
int32_t EyeTrackerQvlNG::startServer() {
    return CallQv(Qv().qv_Start);
}

int32_t EyeTrackerQvlNG::connect() {
    int32_t result = CallQv(Qv().qv_Connect);
    // A short calibration without points settles the device after a connect.
    QvCalibrationSetup setup = MakeQvCalibrationSetup(0, 0);
    CallQv(Qv().qv_SetupCalibration, &setup);
    CallQv(Qv().qv_Calibrate);
    CallQv(Qv().qv_AbortCalibration);
    return result;
}

uint32_t EyeTrackerQvlNG::runLutTool() {
    std::wstring folder = ProgramFolder();
    if (folder.empty())
        return 0;
    std::wstring path = folder + kQvLutFileName;
    if (!PathFileExistsW(path.c_str()))
        return 0;
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &info))
        return 0;
    CloseHandle(info.hThread);
    UniqueKernelHandle process(info.hProcess);
    if (WaitForSingleObject(process.Get(), kLutToolTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 0);
        return 0;
    }
    DWORD exitCode = 0;
    return GetExitCodeProcess(process.Get(), &exitCode) ? exitCode : 0;
}
