// The connection side of the tracker adapter: the connection thread, the server of each device
// family, connecting, the maker's auxiliary program and the processor idle states.
#include <windows.h>

#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/PowerSettings.h"
#include "core/Process.h"
#include "core/UniqueHandle.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerQvl.h"
#include "tracking/HWHelper.h"

#ifndef WS_EX_NOREDIRECTIONBITMAP
// The Windows headers define this style only when the build targets Windows 8 or later.
#define WS_EX_NOREDIRECTIONBITMAP 0x00200000L
#endif

namespace {

// Pace of connectionProc's loop; wakeEvent can cut the wait short.
constexpr DWORD kPassWaitMs = 100;
constexpr DWORD kNotReadyWaitMs = 1000;
constexpr int64_t kServerCheckMs = 5000;
// Used twice: as the silence after which samples count as missing, and as the spacing of the
// server checks during that silence.
constexpr int64_t kQuickServerCheckMs = 500;
// How long the auxiliary program may take before it is ended.
constexpr DWORD kLutToolTimeoutMs = 8000;
// Before the second attempt starts the server again, the old one needs a moment to go.
constexpr DWORD kRestartPauseMs = 2000;
// A server this thread started a moment ago shows its window once it has come up; a first start on
// a busy machine can take many seconds. After it waits for input, its window gets a moment more.
constexpr DWORD kServerStartUpWaitMs = 20000;
constexpr DWORD kServerWindowWaitMs = 2000;
constexpr DWORD kServerWindowPollMs = 50;

// Results of startServer after which connectionProc looks for the server process on its next pass
// instead of waiting for the regular check.
constexpr int32_t kStartedCodes[] = {1, 4, 206};

bool IsStartedCode(int32_t code) {
    for (int32_t started : kStartedCodes) {
        if (code == started)
            return true;
    }
    return false;
}

// True while a connection attempt is running, that is, after this thread itself asked for a server
// start.
bool IsAttemptState(int32_t state) {
    return state == EyeTracker::Connecting1 || state == EyeTracker::Connecting2 || state == EyeTracker::Connecting3;
}

// The server's own window: a visible one that is drawn through the redirection bitmap.
bool IsServerWindow(HWND window) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    return (style & WS_VISIBLE) && !(exStyle & WS_EX_NOREDIRECTIONBITMAP);
}

// Starts the first family's server at medium integrity, with the given token.
bool StartServerAsUser(HANDLE token, const std::wstring& application, const wchar_t* folder) {
    // The handles of the new process are closed on return; the connection thread finds the server
    // again by name through findServerProcess.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueProcessInformation info;
    std::wstring commandLine;
    return CreateProcessAsUserW(token, application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder, &startup, info.Put()) != FALSE;
}

// A primary copy of the own token lowered to medium integrity; null when that cannot be made.
UniqueKernelHandle MediumIntegrityToken() {
    UniqueKernelHandle ownToken;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, ownToken.Put()))
        return UniqueKernelHandle();
    UniqueKernelHandle token;
    // An access mask of 0 asks for the same rights as the source token. The copy therefore keeps
    // TOKEN_ADJUST_DEFAULT, needed to set the integrity level, and TOKEN_ASSIGN_PRIMARY, needed to
    // start a process with it.
    if (!DuplicateTokenEx(ownToken.Get(), 0, nullptr, SecurityImpersonation, TokenPrimary, token.Put()))
        return UniqueKernelHandle();
    UniqueLocalMemory<PSID> sid;
    // S-1-16-8192 is the well-known SID of the medium integrity level.
    if (ConvertStringSidToSidW(L"S-1-16-8192", sid.Put())) {
        TOKEN_MANDATORY_LABEL label{};
        label.Label.Attributes = SE_GROUP_INTEGRITY;
        label.Label.Sid = sid.Get();
        // The label merely points to the SID, so the length passed has to cover both the structure
        // and the SID.
        SetTokenInformation(token.Get(), TokenIntegrityLevel, &label, sizeof label + GetLengthSid(sid.Get()));
    }
    return token;
}

}  // namespace

// True means a stop was requested; running out of time and being woken both give false. With 0 ms
// it is a mere poll. On a thread that is no WorkerThread it just sleeps.
bool EyeTrackerNorvale::waitOrStop(DWORD ms, bool wakeToo) {
    WorkerThread* self = WorkerThread::Current();
    if (!self || !self->StopEvent()) {
        Sleep(ms);
        return false;
    }
    HANDLE events[] = {self->StopEvent(), wakeEvent.Get()};
    WaitForMultipleObjects(wakeToo && wakeEvent ? 2 : 1, events, FALSE, ms);
    // The stop request is asked for directly instead of reading the wait's result, so a wake-up is
    // not taken for a stop.
    return self->StopRequested();
}

// True once the server waits for input. False when it cannot be opened, the wait fails, a stop is
// requested or the start-up time runs out, which is 20000 / 50 = 400 slices.
bool EyeTrackerNorvale::waitForServerInput(uint32_t pid) {
    UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    for (DWORD waited = 0; waited < kServerStartUpWaitMs; waited += kServerWindowPollMs) {
        // Short slices keep the wait answerable to a stop request.
        DWORD result = WaitForInputIdle(process.Get(), kServerWindowPollMs);
        if (result != WAIT_TIMEOUT)
            return result == 0;
        if (waitOrStop(0))
            return false;
    }
    return false;
}

// Asks the server's window to close. A server that was already running gets a single look, since
// its window may be long gone; one just started is given time to show it.
void EyeTrackerNorvale::closeServerWindow(uint32_t pid, bool justStarted) {
    // The result does not matter: the search below runs in either case and has its own time limit.
    if (justStarted)
        waitForServerInput(pid);
    DWORD waited = 0;
    while (true) {
        // The request is posted: a server that is hung or slow to answer must not hold up the
        // connection thread, and it closes its window when it gets to the message.
        if (HWND window = FindProcessWindow(pid, IsServerWindow)) {
            if (!PostMessageW(window, WM_CLOSE, 0, 0)) {
                DWORD error = GetLastError();
                LogInfo(L"The tracker server's window could not be asked to close, error " + std::to_wstring(error));
            }
            return;
        }
        if (!justStarted)
            return;
        // Checked after the look, so a window appearing in the last slice is still found: looks
        // happen at 0, 50 and so on up to 2000 ms.
        if (waited >= kServerWindowWaitMs) {
            LogInfo(L"The tracker server showed no window to close.");
            return;
        }
        if (waitOrStop(kServerWindowPollMs))
            return;
        waited += kServerWindowPollMs;
    }
}

// sola tells which device family the returned state belongs to and is false when neither is
// present. The camera family is asked first and wins when both are attached.
int32_t EyeTrackerNorvale::queryPresence(bool& sola) {
    sola = false;
    // The stand-in library answers for its simulated device; USB holds none.
    using CommandFunction = int32_t (*)(const char*, char*, int32_t);
    auto command =
        library ? reinterpret_cast<CommandFunction>(reinterpret_cast<void*>(GetProcAddress(library, "qvsim_Command")))
                : nullptr;
    if (command) {
        char answer[128] = {};
        // These values stay when the command gives no usable answer, so the simulated device then
        // counts as a ready camera.
        int camera = PresenceReady;
        int maker = PresenceUnknown;
        if (command("presence", answer, sizeof answer) > 0 && std::strncmp(answer, "ok ", 3) == 0)
            std::sscanf(answer + 3, "camera=%d sola=%d", &camera, &maker);
        if (camera != PresenceUnknown)
            return camera;
        sola = maker != PresenceUnknown;
        return maker;
    }
    int32_t presence = HWCameraHelper::Instance()->GetPresenceState();
    if (presence == PresenceUnknown) {
        presence = HWSolaHelper::Instance()->GetPresenceState();
        sola = presence != PresenceUnknown;
    }
    return presence;
}

// Body of the connection thread. Each pass waits briefly, checks the server process when due, then
// the hardware when due, and then takes one step: watch a live connection, connect to a running
// server, or start one. The manager's state carries the progress between passes, and serverPid is
// 0 while no server is known.
void EyeTrackerNorvale::connectionProc() {
    WorkerThread* self = WorkerThread::Current();
    if (!self)
        return;
    EyeTracker* manager = Manager();
    UniqueKernelHandle serverHandle;
    uint32_t serverPid = 0;
    int32_t presence = PresenceUnknown;
    int32_t previousPresence = PresenceUnknown;
    bool forceServerCheck = true;
    bool bootingVanished = false;  // the booting device already missed one check
    // Makes the first pass query the hardware, whatever lastPresenceCheck holds.
    presenceCheckRequested = true;

    // serverHandle and serverPid stay set here; the forced check on the next pass sees that the
    // process has ended and clears them.
    auto endServer = [&] {
        restoreIdleStates();
        TerminateProcessById(serverPid);
        forceServerCheck = true;
    };

    while (!self->StopRequested()) {
        if (waitOrStop(kPassWaitMs, true))
            break;
        Time now = Time::Now();
        if (now.MillisecondsSince(lastPresenceCheck) > timings().presenceCheckMs)
            presenceCheckRequested = true;

        // The server process.
        bool quietSamples = now.MillisecondsSince(lastSampleTime.load()) > kQuickServerCheckMs;
        // While samples arrive, every five seconds is enough. After half a second of silence a
        // known server is checked twice a second, so that its end is noticed soon.
        if (forceServerCheck || now.MillisecondsSince(lastServerCheck) > kServerCheckMs ||
            (quietSamples && now.MillisecondsSince(lastServerCheck) > kQuickServerCheckMs && serverHandle)) {
            lastServerCheck = now;
            forceServerCheck = false;
            DWORD exitCode = 0;
            // A process whose exit code cannot be read counts as ended. Clearing the handle first
            // lets the search below pick up a replacement in the same pass.
            if (serverHandle && (!GetExitCodeProcess(serverHandle.Get(), &exitCode) || exitCode != STILL_ACTIVE)) {
                serverHandle.Reset();
                serverPid = 0;
                restoreIdleStates();
            }
            if (!serverHandle) {
                UniqueKernelHandle found;
                serverPid = findServerProcess(found.Put());
                if (serverPid)
                    serverHandle = std::move(found);
            }
        }

        // The hardware.
        if (presenceCheckRequested) {
            lastPresenceCheck = now;
            presenceCheckRequested = false;
            // Moves on with each hardware check, not with each pass, so the branches below compare
            // two consecutive checks.
            previousPresence = presence;
            bool sola = false;
            presence = queryPresence(sola);
            // calibrate picks its screen limit by this flag, and disableIdleStates does nothing
            // for such a device.
            solaDevice = sola;
            if (presence != previousPresence)
                LogInfo(std::wstring(L"HW Presence State Changed: ") +
                        HWHelper::PresenceStateText(static_cast<HWPresenceState>(presence)).CStr());
            if (presence != PresenceReady) {
                // A single check without a ready device spares the server; the second in a row
                // ends it. previousPresence starts as PresenceUnknown, so the very first check can
                // end one too.
                if (previousPresence != PresenceReady && serverPid != 0)
                    endServer();
                clearSerialNumber();
            }
            if (presence != PresenceUnknown)
                bootingVanished = false;

            // The branches that settle the state end the pass. What remains, above all a ready
            // device, goes on to the connection step.
            bool passDone = true;
            if (presence == PresenceUnsupportedPort) {
                manager->SetState(sola ? EyeTracker::UnsupportedUsbPortSola : EyeTracker::UnsupportedUsbPort);
            } else if (presence == PresenceInstalling) {
                manager->SetState(EyeTracker::DriverInstalling);
            } else if (presence == PresenceInstallFailed) {
                manager->SetState(EyeTracker::DriverInstallFailed);
            } else if (previousPresence == PresenceBooting && presence == PresenceUnknown && !bootingVanished) {
                // A booting device may drop off the bus for a moment: booting until the next check.
                bootingVanished = true;
                // Stored as booting, so the next check compares against it. If the device is still
                // missing then, bootingVanished is set and the following branch reports NoDevice.
                presence = PresenceBooting;
                LogInfo(std::wstring(L"HW Presence State Changed: ") +
                        HWHelper::PresenceStateText(PresenceBooting).CStr());
            } else if ((previousPresence == PresenceUnknown || previousPresence == PresenceBooting) &&
                       presence == PresenceUnknown) {
                manager->SetState(EyeTracker::NoDevice);
            } else if (previousPresence == PresenceUnknown && presence == PresenceBooting) {
                manager->SetState(EyeTracker::DeviceBooting);
            } else if (previousPresence > PresenceBooting && presence == PresenceUnknown) {
                // The device was there at the last check and is gone. The callbacks go before the
                // connection they belong to.
                if (CallQv(Qv().qv_IsConnected) == kQvOk) {
                    unregisterCallbacks();
                    CallQv(Qv().qv_Disconnect);
                }
                // The earlier block keeps the server when the last check was ready, so that case
                // is handled here.
                if (serverPid != 0)
                    endServer();
                manager->ClearBuffers();
                manager->SetState(EyeTracker::NoDevice);
            } else {
                passDone = false;
            }
            if (passDone)
                continue;
        }

        if (presence != PresenceReady) {
            if (waitOrStop(kNotReadyWaitMs, true))
                break;
            continue;
        }
        int32_t state = manager->GetState();
        // Three attempts were used up. This loop leaves the state through a hardware change:
        // unplugging gives NoDevice, and a returning device then starts again from ConnectionLost.
        if (state == EyeTracker::ConnectFailed)
            continue;

        if (CallQv(Qv().qv_IsConnected) == kQvOk) {
            // A connection without a known server process, or one silent for too long, is torn
            // down; the next passes build it up again.
            if (serverPid == 0 || now.MillisecondsSince(lastSampleTime.load()) > timings().deadConnectionMs) {
                unregisterCallbacks();
                CallQv(Qv().qv_Quit);
                CallQv(Qv().qv_Disconnect);
                manager->SetState(EyeTracker::ConnectionLost);
                manager->ClearBuffers();
                forceServerCheck = true;
            }
            continue;
        }

        // States of a library, port or server that cannot work stay until the presence changes.
        switch (state) {
        // continue goes to the next pass of the while loop, so neither a connect nor a start is
        // tried in these states.
        case EyeTracker::ApiLibraryTooOld:
        case 3:  // unused; kept with its neighbours
        case EyeTracker::UnsupportedUsbPort:
        case EyeTracker::UnsupportedUsbPortSola:
        case EyeTracker::ServerStartError251:
        case EyeTracker::ServerStartError212: continue;
        // These states are kept, because the attempt states count the starts and must not fall
        // back to ConnectionLost between passes.
        case EyeTracker::None:
        case EyeTracker::DriverInstalling:
        case EyeTracker::DeviceBooting:
        case EyeTracker::Connecting1:
        case EyeTracker::Connecting2:
        case EyeTracker::Connecting3: break;
        // Reached for example from Tracking after the library lost its connection, or from
        // NoDevice once the device is ready.
        default:
            manager->SetState(EyeTracker::ConnectionLost);
            state = EyeTracker::ConnectionLost;
            break;
        }

        if (serverPid != 0) {
            closeServerWindow(serverPid, IsAttemptState(state));
            // A refused connect is tried once more right away before the pass counts as failed.
            if (connect() == kQvOk || connect() == kQvOk) {
                // Counts as a sample. With the old time, the next pass could take the new
                // connection for a dead one and drop it.
                lastSampleTime = Time::Now();
                registerCallbacks();
                pushGeometry();
                StringW name = currentCalibrationName();
                // If this load fails, the name is forgotten and ensureCalibrated falls back to the
                // provisional calibration.
                if (name.length != 0) {
                    LogInfo(L"From connectionProc:");
                    loadCalibration(name);
                }
                ensureCalibrated();
                if (Qv().qv_ConfigureFilter && Qv().qv_EnableGazeDataFilter) {
                    int32_t value = kQvFilterGazeValue;
                    Qv().qv_ConfigureFilter(kQvFilterGaze, kQvFilterActionSet, &value);
                    Qv().qv_EnableGazeDataFilter();
                }
                // The remembered mode is sent again, since the connection is new.
                setTrackingMode(trackingMode);
                CallQv(Qv().qv_SetSpeedMode, kQvSpeedMode);
                if (lowPowerPickUp)
                    CallQv(Qv().qv_EnableLowPowerPickUpMode);
                else
                    CallQv(Qv().qv_DisableLowPowerPickUpMode);
                // Set last, so the state shows Tracking after the settings have been sent.
                manager->SetState(EyeTracker::Tracking);
                continue;
            }
        } else {
            // An attempt gets the give-up time to bring its server up before the next one starts.
            Time started = lastSampleTime.load();
            // During an attempt lastSampleTime holds the attempt's start; a default Time means
            // that none was noted.
            if (IsAttemptState(state) && started != Time() &&
                Time::Now().MillisecondsSince(started) <= timings().giveUpMs)
                continue;
            // The third attempt has had its time as well, so no further server is started.
            if (state == EyeTracker::Connecting3) {
                manager->SetState(EyeTracker::ConnectFailed);
                continue;
            }
            // The new state is set before startServer, because EyeTrackerQvlNG reads it there to
            // treat the second attempt differently.
            manager->SetState(state == EyeTracker::Connecting1   ? EyeTracker::Connecting2
                              : state == EyeTracker::Connecting2 ? EyeTracker::Connecting3
                                                                 : EyeTracker::Connecting1);
            lastSampleTime = Time::Now();
            // Done ahead of the start; restoreIdleStates undoes it when the server is found to
            // have ended or is ended by endServer.
            disableIdleStates();
            int32_t result = startServer();
            // A stop can cut startServer short, and its result then says nothing about the server.
            if (self->StopRequested())
                break;
            // 212 and 251 lead to states that block further attempts until the hardware changes.
            // Other codes, such as 211, are logged, and the next attempt follows after the give-up
            // time.
            if (IsStartedCode(result))
                forceServerCheck = true;
            else if (result == 212)
                manager->SetState(EyeTracker::ServerStartError212);
            else if (result == 251)
                manager->SetState(EyeTracker::ServerStartError251);
            else
                LogInfo(L"The tracker server did not start, code " + std::to_wstring(result));
            continue;
        }

        // The connect failed: the server gets the give-up time, then it is ended and started anew.
        if (lastSampleTime.load() == Time()) {
            // The first failure without a noted time starts the clock; later failures are measured
            // against it. When the server is ended, the time has already run out, so an attempt in
            // Connecting1 can move on to Connecting2 without another wait.
            lastSampleTime = Time::Now();
        } else if (Time::Now().MillisecondsSince(lastSampleTime.load()) > timings().giveUpMs && serverPid != 0) {
            endServer();
        }
    }
    manager->SetState(EyeTracker::ConnectionLost);
}

// Does nothing when the manager's flag is off, for the Sola family, or when this object has
// already switched the idle states off.
void EyeTrackerNorvale::disableIdleStates() {
    if (!Manager()->idleStatesFlag || solaDevice || idleStatesDisabledHere_)
        return;
    const PowerFunctions* power = setup_.power;
    // Idle states someone else switched off are theirs to give back.
    if (power ? IsProcessorIdleDisabled(*power) : IsProcessorIdleDisabled())
        return;
    // Noted only after success, so restoreIdleStates gives back just what was changed here.
    if (power ? SetProcessorIdleDisabled(*power, true) : SetProcessorIdleDisabled(true))
        idleStatesDisabledHere_ = true;
}

void EyeTrackerNorvale::restoreIdleStates() {
    // exchange lets one caller through, so repeated calls, even from several threads, restore the
    // states once.
    if (!idleStatesDisabledHere_.exchange(false))
        return;
    if (setup_.power)
        SetProcessorIdleDisabled(*setup_.power, false);
    else
        SetProcessorIdleDisabled(false);
}

uint32_t EyeTrackerQvl::findServerProcess(HANDLE* out) {
    return FindProcessByName(serverProcessName(kServerProcessName).c_str(), out);
}

// Tries the lowered token first, with the bare file name and then with the installation folder,
// and leaves the start to the library when neither works.
int32_t EyeTrackerQvl::startServer() {
    UniqueKernelHandle token = MediumIntegrityToken();
    if (token) {
        // An application name without a folder is completed with the current directory; the search
        // path is not used.
        if (StartServerAsUser(token.Get(), L"eyetracking-Server.exe", nullptr))
            return 1;
        // The buffer is ours to free even when the call fails.
        UniqueCoTaskMemory<PWSTR> programFiles;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFilesX86, 0, nullptr, programFiles.Put()))) {
            std::wstring folder = std::wstring(programFiles.Get()) + L"\\Norvale\\Quarvel Tessivo";
            if (StartServerAsUser(token.Get(), folder + L"\\eyetracking-Server.exe", folder.c_str()))
                return 1;
        }
    }
    return CallQv(Qv().qv_Start);
}

int32_t EyeTrackerQvl::connect() {
    if (Qv().qv_ConnectLocal && Qv().qv_ConnectLocal() == kQvOk)
        return kQvOk;
    return CallQv(Qv().qv_Connect);
}

uint32_t EyeTrackerQvlNG::findServerProcess(HANDLE* out) {
    return FindProcessByName(serverProcessName(kServerProcessName).c_str(), out);
}

// The first and third attempts let the library start the server and run the auxiliary program only
// after code 251. The second ends what is left of the old server and runs the program in any case.
int32_t EyeTrackerQvlNG::startServer() {
    if (Manager()->GetState() == EyeTracker::Connecting2) {
        // The second attempt starts from a clean slate.
        CallQv(Qv().qv_Quit);
        CallQv(Qv().qv_Disconnect);
        if (uint32_t server = findServerProcess(nullptr))
            TerminateProcessById(server);
        // connectionProc checks for the stop before it looks at this result.
        if (waitOrStop(kRestartPauseMs))
            return kQvFailed;
    } else {
        int32_t result = CallQv(Qv().qv_Start);
        if (result != 251)
            return result;
    }
    // Translates the program's exit code into a start result: 100 becomes 206, which counts as
    // started, and 104 becomes 251. Other values, including the 0 for a program that is missing or
    // was ended, lead to a start by the library.
    switch (runLutTool()) {
    case 100: return 206;
    case 102: return 211;
    case 103: return 212;
    case 104: return 251;
    default: return CallQv(Qv().qv_Start);
    }
}

// The connect's own result is returned; the calls after it do not change it. connectionProc loads
// the calibration afterwards, so this short one does not replace it.
int32_t EyeTrackerQvlNG::connect() {
    int32_t result = CallQv(Qv().qv_Connect);
    // A short calibration without points settles the device after a connect.
    QvCalibrationSetup setup = MakeQvCalibrationSetup(0, 0);
    CallQv(Qv().qv_SetupCalibration, &setup);
    CallQv(Qv().qv_Calibrate);
    CallQv(Qv().qv_AbortCalibration);
    return result;
}

// Returns the program's exit code, or 0 when it could not be run, did not finish in time or was
// stopped.
uint32_t EyeTrackerQvlNG::runLutTool() {
    std::wstring folder = ProgramFolder();
    if (folder.empty())
        return 0;
    std::wstring path = folder + kQvLutFileName;
    if (!PathFileExistsW(path.c_str()))
        return 0;
    // The path is the application name, so a folder with blanks cannot name another program.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    UniqueProcessInformation info;
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        info.Put()))
        return 0;
    UniqueKernelHandle process = info.ReleaseProcess();
    // Waits for the program, or for the connection thread to be asked to stop.
    WorkerThread* self = WorkerThread::Current();
    // Without a stop event the second entry is null and is left out of the count, since one
    // invalid handle would make the whole wait fail.
    HANDLE events[] = {process.Get(), self ? self->StopEvent() : nullptr};
    DWORD waited = WaitForMultipleObjects(events[1] ? 2 : 1, events, FALSE, kLutToolTimeoutMs);
    // Index 0 is the program itself. A stop request, the timeout of 8 seconds or a failed wait all
    // end it, so it does not run on beside the server.
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 0);
        return 0;
    }
    DWORD exitCode = 0;
    return GetExitCodeProcess(process.Get(), &exitCode) ? exitCode : 0;
}
