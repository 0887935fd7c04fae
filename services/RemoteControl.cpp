#include "services/RemoteControl.h"

#include <iterator>
#include <string>

#include "core/AppState.h"
#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/Process.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"

namespace {

// The tracker interface; null before there is one.
EyeTrackerAPI* TrackerApi() {
    EyeTracker* tracker = EyeTracker::Instance();
    return tracker ? tracker->Api() : nullptr;
}

}  // namespace

RemoteControl::RemoteControl() : RemoteControl(StringW(kPipeName)) {}

RemoteControl::RemoteControl(const StringW& pipeName) : channel(pipeName) {
    if (channel.Connect())
        return;  // another instance serves the pipe; the channel stays its client for SendShowModes
    if (!channel.CreateServer())
        return;
    serving = true;
    if (!thread.Start(MakeDirectCallback(this, &RemoteControl::RunWorker)))
        LogWin32Failure(L"Remote Control", L"starting the command thread", GetLastError(), logger::Severe);
}

RemoteControl::~RemoteControl() {
    thread.Stop();
    registered.clear();
}

bool RemoteControl::SendShowModes() {
    channel.ClearOutput();
    channel.AppendByte(RCMD_MODES);
    return channel.Write();
}

void RemoteControl::RunWorker() {
    while (!thread.StopRequested()) {
        if (!channel.Read())
            continue;
        // Nothing more runs once the program ends. Dropping the bytes keeps Read waiting for the
        // next message instead of reporting these again at once.
        if (AppState().quitting) {
            DiscardInput();
            continue;
        }
        Execute(channel.TakeByte());
    }
}

void RemoteControl::DiscardInput() {
    while (channel.Input().length != 0)
        channel.TakeUInt32();
}

void RemoteControl::Execute(uint8_t code) {
    switch (code) {
    case RCMD_MODES:
        LogInfo(L"Remote Control: RCMD_MODES received.");
        WithWindows(&RemoteWindowActions::ShowModes);
        break;
    case RCMD_WIZARD:
        LogInfo(L"Remote Control: RCMD_WIZARD received.");
        WithWindows(&RemoteWindowActions::OpenWizard);
        break;
    case RCMD_CONFIG:
        LogInfo(L"Remote Control: RCMD_CONFIG received.");
        WithWindows(&RemoteWindowActions::OpenConfig);
        break;
    case RCMD_CALIBRATE:
        LogInfo(L"Remote Control: RCMD_CALIBRATE received.");
        WithWindows(&RemoteWindowActions::OpenCalibration);
        break;
    case RCMD_CALIBRATE_0P:
        LogInfo(L"Remote Control: RCMD_CALIBRATE_0P received.");
        if (EyeTrackerAPI* api = TrackerApi())
            api->calibrate(EyeTrackerAPI::kUserZeroPointCalibration);
        break;
    case RCMD_MINIMIZE:
        LogInfo(L"Remote Control: RCMD_MINIMIZE received.");
        WithWindows(&RemoteWindowActions::Minimize);
        break;
    case RCMD_PAUSE: SetMouseMode(0, L"Remote Control: RCMD_PAUSE received."); break;
    case RCMD_MOVE: SetMouseMode(1, L"Remote Control: RCMD_MOVE received."); break;
    case RCMD_MOVELEFTCLICK: SetMouseMode(2, L"Remote Control: RCMD_MOVELEFTCLICK received."); break;
    case PCMD_REGISTER: Register(); break;
    case PCMD_UNREGISTER: Unregister(); break;
    case PCMD_GETXTSTATE: ReportRegistration(); break;
    case PCMD_GETETSTATE: ReportTrackerState(); break;
    case PCMD_CHANGEMODE: ChangeMode(); break;
    case PCMD_SAVECALIBRATION: SaveCalibration(); break;
    case PCMD_SUSPEND:
    case PCMD_RESUME: SuspendOrResume(code); break;
    default: break;  // not a command: only its code byte is consumed
    }
}

void RemoteControl::SetMouseMode(int32_t mode, const wchar_t* logText) {
    ConfigStore::Instance()->SetInt(MouseMode, mode);
    LogInfo(logText);
}

void RemoteControl::Register() {
    LogInfo(L"Remote Control: PCMD_REGISTER received...");
    const uint32_t pid = channel.TakeUInt32();
    const bool already = IsRegistered(pid);
    if (already) {
        LogInfo(L"Remote Control: ...API process already registered.");
    } else {
        if (registered.size() >= kMaxRegisteredProcesses)
            PurgeExitedProcesses();
        if (registered.size() >= kMaxRegisteredProcesses) {
            LogLine(logger::Warning, L"Remote Control: ...API process not registered: " +
                                         std::to_wstring(kMaxRegisteredProcesses) + L" processes are registered.");
        } else {
            registered.emplace(pid, OpenProcessForQuery(pid));  // watched for its end, purged once it ended
            LogInfo(L"Remote Control: ...API process registered.");
        }
    }
    Reply(PCMD_REGISTER, &pid, already ? 1 : 0);
}

void RemoteControl::Unregister() {
    LogInfo(L"Remote Control: PCMD_UNREGISTER received...");
    const uint32_t pid = channel.TakeUInt32();
    PurgeExitedProcesses();
    uint8_t result = 0;
    if (registered.erase(pid) != 0) {
        LogInfo(L"Remote Control: ...API process unregistered.");
        result = registered.empty() ? 2 : 1;
    } else {
        LogInfo(L"Remote Control: ...API process not already registered.");
    }
    Reply(PCMD_UNREGISTER, &pid, result);

    // A program started on demand has served its last client.
    if (result == 2 && !ConfigStore::Instance()->GetBool(StartedByUser)) {
        SayFarewell();
        WithApplication(&RemoteApplicationActions::Quit);
    }
}

void RemoteControl::SayFarewell() {
    // Disconnecting discards what the client has not read yet, and the reply just written tells
    // it that the program ends. Give it a moment to read and hang up; what it sends meanwhile is
    // not executed any more.
    const ULONGLONG deadline = GetTickCount64() + kFarewellMs;
    while (channel.IsConnected() && GetTickCount64() < deadline && !thread.StopRequested()) {
        DiscardInput();
        channel.Read();
    }
    DiscardInput();
    channel.Disconnect();
}

void RemoteControl::ReportRegistration() {
    LogInfo(L"Remote Control: PCMD_GETXTSTATE received.");
    const uint32_t pid = channel.TakeUInt32();
    Reply(PCMD_GETXTSTATE, &pid, IsRegistered(pid) ? 1 : 0);
}

void RemoteControl::ReportTrackerState() {
    EyeTracker* tracker = EyeTracker::Instance();
    const StringW description = tracker ? tracker->GetStateText().GetText().EscapeNonPrintable() : StringW();
    LogInfo(std::wstring(L"Remote Control: PCMD_GETETSTATE received (Description: ") + description.CStr() + L")");
    Reply(PCMD_GETETSTATE, nullptr, static_cast<uint8_t>(tracker ? tracker->GetState() : EyeTracker::None));
}

void RemoteControl::ChangeMode() {
    LogLine(logger::Warning, L"Remote Control: PCMD_CHANGEMODE received.");
    const uint8_t mode = channel.TakeByte();
    ConfigStore* store = ConfigStore::Instance();
    const int32_t previous = store->GetInt(MouseMode);
    store->SetInt(MouseMode, mode);
    Reply(PCMD_CHANGEMODE, nullptr, static_cast<uint8_t>(previous));
}

void RemoteControl::SaveCalibration() {
    LogInfo(L"Remote Control: PCMD_SAVECALIBRATION received.");
    const StringW name = StringW(L"Tessivo_") + ConfigStore::Instance()->GetString(CurrentUserProfile);
    bool saved = false;
    bool loaded = false;
    if (EyeTrackerAPI* api = TrackerApi()) {
        saved = api->saveCalibration(name);
        if (saved) {
            loaded = api->loadCalibration(name);
            WithWindows(&RemoteWindowActions::ResetCalibrationPage);
        }
    }
    Reply(PCMD_SAVECALIBRATION, nullptr, saved ? 1 : 0);
    LogInfo(std::wstring(L"Remote Control: Attempted save calibration ") + name.EscapeNonPrintable().CStr() +
            (saved ? L": Success" : L": Failed") + (loaded ? L": 24" : L": 36"));
}

void RemoteControl::SuspendOrResume(uint8_t code) {
    const bool suspend = code == PCMD_SUSPEND;
    LogInfo(suspend ? L"Remote Control: PCMD_SUSPEND received." : L"Remote Control: PCMD_RESUME received.");
    const uint32_t pid = channel.TakeUInt32();
    // Only a registered client may change the program's state.
    const bool known = IsRegistered(pid);
    if (known)
        WithApplication(suspend ? &RemoteApplicationActions::Suspend : &RemoteApplicationActions::Resume);
    Reply(code, nullptr, known ? 1 : 0);
}

void RemoteControl::PurgeExitedProcesses() {
    for (auto it = registered.begin(); it != registered.end();) {
        DWORD exitCode = 0;
        // Without a handle nothing tells whether the process lives: only PCMD_UNREGISTER removes it.
        const bool keep = !it->second || (GetExitCodeProcess(it->second.Get(), &exitCode) && exitCode == STILL_ACTIVE);
        it = keep ? std::next(it) : registered.erase(it);
    }
}

void RemoteControl::WithWindows(void (RemoteWindowActions::*action)()) {
    if (RemoteWindowActions* actions = windowActions.load())
        (actions->*action)();
}

void RemoteControl::WithApplication(void (RemoteApplicationActions::*action)()) {
    if (RemoteApplicationActions* actions = applicationActions.load())
        (actions->*action)();
}

void RemoteControl::Reply(uint8_t code, const uint32_t* pid, uint8_t value) {
    channel.ClearOutput();
    channel.AppendByte(static_cast<uint8_t>(code + 1));
    if (pid)
        channel.AppendUInt32(*pid);
    channel.AppendByte(value);
    channel.Write();  // a client that does not read its replies only loses them
}
