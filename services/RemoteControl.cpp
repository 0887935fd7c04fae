#include "services/RemoteControl.h"

#include <iterator>
#include <string>

#include "core/AppState.h"
#include "core/Callback.h"
#include "core/ConfigStore.h"
#include "core/Log.h"
#include "core/Process.h"
#include "core/SettingValues.h"
#include "core/UserIdentity.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/ProfileCalibration.h"

namespace {

// The tracker interface; null before there is one.
EyeTrackerAPI* TrackerApi() {
    EyeTracker* tracker = EyeTracker::Instance();
    return tracker ? tracker->Api() : nullptr;
}

// Whether the message still holds the command's arguments. When it does not, the command is
// refused whole; taking its arguments then takes the rest of the message.
bool ArgumentsComplete(const PipeChannel& channel, unsigned bytes) {
    return channel.Input().length >= bytes;
}

// A process id in a command must be the client's own: a client registers, suspends, resumes and
// unregisters itself, never another process.
bool IsClientsOwn(const PipeChannel& channel, uint32_t pid) {
    return pid != 0 && pid == channel.PeerProcessId();
}

// The log of the client whose command the calling connection thread runs; null elsewhere.
thread_local ClientLog* tClientLog = nullptr;

// A line about a client's command, written within that client's share of the log.
void ClientLine(int level, const std::wstring& text) {
    if (tClientLog)
        tClientLog->Line(level, text);
    else
        LogLine(level, text);
}

void ClientInfo(const std::wstring& text) {
    ClientLine(logger::Info, text);
}

void LogRefusal(const wchar_t* what, bool complete) {
    ClientLine(logger::Warning, std::wstring(L"Remote Control: ...") + what + L" refused: " +
                                    (complete ? L"the process id is not the client's." : L"the command is cut short."));
}

}  // namespace

RemoteControl::RemoteControl() : RemoteControl(StringW(kPipeName)) {}

RemoteControl::RemoteControl(const StringW& pipeName) : client(pipeName) {
    const bool reached = ReachServer(pipeName);
    if (reached && ProcessRunsAsCurrentUser(client.PeerProcessId()))
        return;  // another instance serves the pipe; the client end stays open for SendShowModes
    if (reached || client.OpenError() == ERROR_ACCESS_DENIED) {
        // Our own instances never refuse us; whoever holds the name is not this program of this
        // user and gets nothing from us, not even the hand-over.
        client.Disconnect();
        heldByAnotherUser = true;
        LogLine(logger::Warning,
                L"Remote Control: the pipe is held by a process that does not run as this user: "
                L"the program runs without remote control.");
        return;
    }
    std::vector<std::unique_ptr<PipeChannel>> serverEnds = PipeChannel::CreateServers(pipeName, kConnections);
    if (serverEnds.empty())
        return;
    serving = true;
    windowQueue.Start();
    for (std::unique_ptr<PipeChannel>& serverEnd : serverEnds)
        connections.push_back(std::make_unique<Connection>(std::move(serverEnd)));
    for (std::unique_ptr<Connection>& connection : connections) {
        if (!connection->thread.Start(MakeDirectCallback(this, &RemoteControl::RunConnection, connection.get())))
            LogWin32Failure(L"Remote Control", L"starting a connection thread", GetLastError(), logger::Severe);
    }
}

RemoteControl::~RemoteControl() {
    StopCommands();
    registered.clear();
}

bool RemoteControl::ReachServer(const StringW& pipeName) {
    // While every instance has a client, the serving instance lets the one silent the longest go.
    const ULONGLONG deadline = GetTickCount64() + kBusyWaitMs;
    while (!client.Connect()) {
        const ULONGLONG now = GetTickCount64();
        if (client.OpenError() != ERROR_PIPE_BUSY || now >= deadline)
            return false;
        WaitNamedPipeW(pipeName.CStr(), static_cast<DWORD>(deadline - now));
    }
    return true;
}

bool RemoteControl::SendShowModes() {
    client.ClearOutput();
    client.AppendByte(RCMD_MODES);
    return client.Write();
}

void RemoteControl::StopCommands() {
    for (std::unique_ptr<Connection>& connection : connections)
        connection->thread.Stop();
    windowQueue.Stop();
}

void RemoteControl::StopServing() {
    for (std::unique_ptr<Connection>& connection : connections)
        connection->thread.RequestStop();
    const ULONGLONG deadline = GetTickCount64() + kStopServingMs;
    for (std::unique_ptr<Connection>& connection : connections) {
        const ULONGLONG now = GetTickCount64();
        connection->thread.Stop(now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        connection->channel->Close();
    }
}

void RemoteControl::RunConnection(Connection* connection) {
    PipeChannel& channel = *connection->channel;
    tClientLog = &connection->log;
    while (!connection->thread.StopRequested()) {
        const uint64_t letGo = connection->letGo.exchange(0);
        if (letGo != 0 && letGo == connection->client.load() && channel.IsConnected()) {
            LogInfo(L"Remote Control: a client that held the pipe was let go to make room for another.");
            channel.Disconnect();
        }
        // Also after a reply to a client that went: an instance that listens is no client to let go.
        connection->busy.store(channel.IsConnected());
        const bool received = channel.Read();
        NoteClient(*connection, received);
        MakeRoom();
        if (!received)
            continue;
        // Nothing more runs once the program ends. Dropping the bytes keeps Read waiting for the
        // next message instead of reporting these again at once.
        if (AppState().quitting) {
            DiscardInput(channel);
            continue;
        }
        ExecuteNext(*connection);
        // Served: a client is silent from the end of its command, not from its start.
        connection->lastHeard.store(GetTickCount64());
    }
    connection->log.EndRound();
    tClientLog = nullptr;
}

void RemoteControl::NoteClient(Connection& connection, bool received) {
    const PipeChannel& channel = *connection.channel;
    // Also a client that took the instance at once when the one before left.
    const bool arrived = channel.IsConnected() && channel.Connections() != connection.client.load();
    if (arrived)
        connection.client.store(channel.Connections());
    if (arrived || received)
        connection.lastHeard.store(GetTickCount64());
    connection.busy.store(channel.IsConnected());
}

void RemoteControl::MakeRoom() {
    ScopedLock lock(roomLock);
    const ULONGLONG now = GetTickCount64();
    Connection* silent = nullptr;
    for (std::unique_ptr<Connection>& connection : connections) {
        if (!connection->busy.load() || connection->letGo.load() != 0)
            return;  // an instance still listens, or will once a client is let go
        if (!silent || connection->lastHeard.load() < silent->lastHeard.load())
            silent = connection.get();
    }
    // A client still in its exchange is not cut: a newcomer waits for a moment of silence.
    if (silent && now - silent->lastHeard.load() >= kSilenceBeforeLettingGoMs)
        silent->letGo.store(silent->client.load());
}

void RemoteControl::ExecuteNext(Connection& connection) {
    PipeChannel& channel = *connection.channel;
    const uint8_t code = channel.TakeByte();
    Outcome outcome;
    {
        ScopedLock lock(commandLock);
        outcome = Execute(channel, code);
    }
    // A client that does not read its replies holds up its own connection only.
    if (outcome.reply)
        channel.Write();
    if (outcome.quit) {
        SayFarewell(channel, connection.thread);
        WithApplication(&RemoteApplicationActions::Quit);
    }
}

RemoteControl::Outcome RemoteControl::Execute(PipeChannel& channel, uint8_t code) {
    switch (code) {
    case RCMD_MODES:
        ClientInfo(L"Remote Control: RCMD_MODES received.");
        WithWindows(&RemoteWindowActions::ShowModes);
        break;
    case RCMD_WIZARD:
        ClientInfo(L"Remote Control: RCMD_WIZARD received.");
        WithWindows(&RemoteWindowActions::OpenWizard);
        break;
    case RCMD_CONFIG:
        ClientInfo(L"Remote Control: RCMD_CONFIG received.");
        WithWindows(&RemoteWindowActions::OpenConfig);
        break;
    case RCMD_CALIBRATE:
        ClientInfo(L"Remote Control: RCMD_CALIBRATE received.");
        WithWindows(&RemoteWindowActions::OpenCalibration);
        break;
    case RCMD_CALIBRATE_0P:
        ClientInfo(L"Remote Control: RCMD_CALIBRATE_0P received.");
        if (EyeTrackerAPI* api = TrackerApi())
            api->calibrate(EyeTrackerAPI::kUserZeroPointCalibration);
        break;
    case RCMD_MINIMIZE:
        ClientInfo(L"Remote Control: RCMD_MINIMIZE received.");
        WithWindows(&RemoteWindowActions::Minimize);
        break;
    case RCMD_PAUSE: SetMouseMode(EMouseMode::Paused, L"Remote Control: RCMD_PAUSE received."); break;
    case RCMD_MOVE: SetMouseMode(EMouseMode::MoveOnly, L"Remote Control: RCMD_MOVE received."); break;
    case RCMD_MOVELEFTCLICK:
        SetMouseMode(EMouseMode::LeftClick, L"Remote Control: RCMD_MOVELEFTCLICK received.");
        break;
    case PCMD_REGISTER: return Register(channel);
    case PCMD_UNREGISTER: return Unregister(channel);
    case PCMD_GETXTSTATE: return ReportRegistration(channel);
    case PCMD_GETETSTATE: return ReportTrackerState(channel);
    case PCMD_CHANGEMODE: return ChangeMode(channel);
    case PCMD_SAVECALIBRATION: return SaveCalibration(channel);
    case PCMD_SUSPEND:
    case PCMD_RESUME: return SuspendOrResume(channel, code);
    default: break;  // not a command: only its code byte is consumed
    }
    return {};
}

void RemoteControl::SetMouseMode(EMouseMode mode, const wchar_t* logText) {
    ::SetMouseMode(*ConfigStore::Instance(), mode);
    ClientInfo(logText);
}

RemoteControl::Outcome RemoteControl::Register(PipeChannel& channel) {
    ClientInfo(L"Remote Control: PCMD_REGISTER received...");
    const bool complete = ArgumentsComplete(channel, 4);
    const uint32_t pid = channel.TakeUInt32();
    if (!complete || !IsClientsOwn(channel, pid)) {
        LogRefusal(L"API process registration", complete);
        return Reply(channel, PCMD_REGISTER, &pid, kRefused);
    }
    if (IsRegistered(pid)) {
        ClientInfo(L"Remote Control: ...API process already registered.");
        return Reply(channel, PCMD_REGISTER, &pid, 1);
    }
    if (registered.size() >= kMaxRegisteredProcesses)
        PurgeExitedProcesses();
    if (registered.size() >= kMaxRegisteredProcesses) {
        ClientLine(logger::Warning, L"Remote Control: ...API process not registered: " +
                                        std::to_wstring(kMaxRegisteredProcesses) + L" processes are registered.");
        return Reply(channel, PCMD_REGISTER, &pid, kRefused);
    }
    registered.emplace(pid, OpenProcessForQuery(pid));  // watched for its end, purged once it ended
    ClientInfo(L"Remote Control: ...API process registered.");
    return Reply(channel, PCMD_REGISTER, &pid, 0);
}

RemoteControl::Outcome RemoteControl::Unregister(PipeChannel& channel) {
    ClientInfo(L"Remote Control: PCMD_UNREGISTER received...");
    const bool complete = ArgumentsComplete(channel, 4);
    const uint32_t pid = channel.TakeUInt32();
    PurgeExitedProcesses();
    if (!complete || !IsClientsOwn(channel, pid)) {
        LogRefusal(L"API process unregistration", complete);
        return Reply(channel, PCMD_UNREGISTER, &pid, 0);
    }
    if (registered.erase(pid) == 0) {
        ClientInfo(L"Remote Control: ...API process not already registered.");
        return Reply(channel, PCMD_UNREGISTER, &pid, 0);
    }
    ClientInfo(L"Remote Control: ...API process unregistered.");
    Outcome outcome = Reply(channel, PCMD_UNREGISTER, &pid, registered.empty() ? 2 : 1);
    // A program started on demand has served its last client.
    outcome.quit = registered.empty() && !ConfigStore::Instance()->GetBool(StartedByUser);
    return outcome;
}

void RemoteControl::SayFarewell(PipeChannel& channel, const WorkerThread& thread) {
    // Disconnecting discards what the client has not read yet, and the reply just written tells
    // it that the program ends. Give it a moment to read and hang up; what it sends meanwhile is
    // not executed any more.
    const ULONGLONG deadline = GetTickCount64() + kFarewellMs;
    while (channel.IsConnected() && GetTickCount64() < deadline && !thread.StopRequested()) {
        DiscardInput(channel);
        channel.Read();
    }
    DiscardInput(channel);
    channel.Disconnect();
}

void RemoteControl::DiscardInput(PipeChannel& channel) {
    while (channel.Input().length != 0)
        channel.TakeUInt32();
}

RemoteControl::Outcome RemoteControl::ReportRegistration(PipeChannel& channel) {
    ClientInfo(L"Remote Control: PCMD_GETXTSTATE received.");
    const bool complete = ArgumentsComplete(channel, 4);
    const uint32_t pid = channel.TakeUInt32();
    return Reply(channel, PCMD_GETXTSTATE, &pid, complete && IsRegistered(pid) ? 1 : 0);
}

RemoteControl::Outcome RemoteControl::ReportTrackerState(PipeChannel& channel) {
    EyeTracker* tracker = EyeTracker::Instance();
    const StringW description = tracker ? tracker->GetStateText().GetText().EscapeNonPrintable() : StringW();
    ClientInfo(std::wstring(L"Remote Control: PCMD_GETETSTATE received (Description: ") + description.CStr() + L")");
    return Reply(channel, PCMD_GETETSTATE, nullptr,
                 static_cast<uint8_t>(tracker ? tracker->GetState() : EyeTracker::None));
}

RemoteControl::Outcome RemoteControl::ChangeMode(PipeChannel& channel) {
    ClientLine(logger::Warning, L"Remote Control: PCMD_CHANGEMODE received.");
    const bool complete = ArgumentsComplete(channel, 1);
    const uint8_t mode = channel.TakeByte();
    if (!complete || mode > SettingValue(kLastMouseMode)) {
        ClientLine(logger::Warning, complete ? L"Remote Control: ...refused: the program has no mouse mode " +
                                                   std::to_wstring(mode) + L"."
                                             : std::wstring(L"Remote Control: ...refused: the command is cut short."));
        return Reply(channel, PCMD_CHANGEMODE, nullptr, kRefused);
    }
    ConfigStore* store = ConfigStore::Instance();
    const EMouseMode previous = GetMouseMode(*store);
    ::SetMouseMode(*store, static_cast<EMouseMode>(mode));
    return Reply(channel, PCMD_CHANGEMODE, nullptr, static_cast<uint8_t>(SettingValue(previous)));
}

RemoteControl::Outcome RemoteControl::SaveCalibration(PipeChannel& channel) {
    ClientInfo(L"Remote Control: PCMD_SAVECALIBRATION received.");
    ConfigStore* store = ConfigStore::Instance();
    profilecalibration::SaveOutcome result;
    result.name = profilecalibration::CalibrationName(store->GetString(CurrentUserProfile));
    if (EyeTrackerAPI* api = TrackerApi()) {
        // Never between a profile switch and the load of that profile's calibration.
        result = profilecalibration::SaveCurrent(*store, *api);
        if (result.saved)
            WithWindows(&RemoteWindowActions::ResetCalibrationPage);
    }
    const StringW& name = result.name;
    const bool saved = result.saved;
    const bool loaded = result.loaded;
    const Outcome outcome = Reply(channel, PCMD_SAVECALIBRATION, nullptr, saved ? 1 : 0);
    ClientInfo(std::wstring(L"Remote Control: Attempted save calibration ") + name.EscapeNonPrintable().CStr() +
               (saved ? L": Success" : L": Failed") + (loaded ? L": 24" : L": 36"));
    return outcome;
}

RemoteControl::Outcome RemoteControl::SuspendOrResume(PipeChannel& channel, uint8_t code) {
    const bool suspend = code == PCMD_SUSPEND;
    ClientInfo(suspend ? L"Remote Control: PCMD_SUSPEND received." : L"Remote Control: PCMD_RESUME received.");
    const bool complete = ArgumentsComplete(channel, 4);
    const uint32_t pid = channel.TakeUInt32();
    // Only a registered client may change the program's state, and only in its own name.
    if (!complete || !IsClientsOwn(channel, pid)) {
        LogRefusal(suspend ? L"suspension" : L"resumption", complete);
        return Reply(channel, code, nullptr, 0);
    }
    const bool known = IsRegistered(pid);
    if (known)
        WithApplication(suspend ? &RemoteApplicationActions::Suspend : &RemoteApplicationActions::Resume);
    return Reply(channel, code, nullptr, known ? 1 : 0);
}

void RemoteControl::PurgeExitedProcesses() {
    ScopedLock lock(commandLock);
    for (auto it = registered.begin(); it != registered.end();) {
        DWORD exitCode = 0;
        // Without a handle nothing tells whether the process lives: only PCMD_UNREGISTER removes it.
        const bool keep = !it->second || (GetExitCodeProcess(it->second.Get(), &exitCode) && exitCode == STILL_ACTIVE);
        it = keep ? std::next(it) : registered.erase(it);
    }
}

void RemoteControl::WithWindows(void (RemoteWindowActions::*action)()) {
    windowQueue.Post(action);
}

void RemoteControl::SetApplicationActions(RemoteApplicationActions* actions) {
    applicationActions.store(actions);
    SetEvent(applicationActionsSet.Get());
}

void RemoteControl::WithApplication(void (RemoteApplicationActions::*action)()) {
    // On a connection thread, under the command lock for a suspend or a resume: the commands
    // behind it wait too, so none overtakes it.
    const HANDLE events[] = {WorkerThread::Current()->StopEvent(), applicationActionsSet.Get()};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return;
    if (RemoteApplicationActions* actions = applicationActions.load())
        (actions->*action)();
}

RemoteControl::Outcome RemoteControl::Reply(PipeChannel& channel, uint8_t code, const uint32_t* pid, uint8_t value) {
    channel.ClearOutput();
    channel.AppendByte(static_cast<uint8_t>(code + 1));
    if (pid)
        channel.AppendUInt32(*pid);
    channel.AppendByte(value);
    Outcome outcome;
    outcome.reply = true;  // a client that does not read its replies only loses them
    return outcome;
}
