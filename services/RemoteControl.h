// The remote-control pipe: other programs of this user on this machine switch the mouse mode, open
// the mode bar, the settings window or the wizard, start a calibration, register their process,
// ask for the program's and the tracker's state, save the profile's calibration, and suspend or
// resume the program. A program started on demand ("-") ends when its last registered client
// leaves.
//
// The same pipe keeps the program to one instance: the first instance serves it, a later one finds
// it served by a process of the same user, hands over (the running one shows its mode bar) and
// ends. A pipe served by anyone else is left alone: that instance runs without remote control.
//
//   RemoteControl* remote = RemoteControl::Instance();
//   if (!remote->IsServing() && !remote->IsHeldByAnotherUser()) { remote->SendShowModes(); exit(1); }
//   remote->SetApplicationActions(&lifecycle);
//
// Wire format: a request message holds commands back to back, each a code byte and its fixed
// arguments (process ids u32 little-endian, a mode one byte). Each command with a reply gets a
// message of its own whose first byte is the code plus 1. A command whose arguments are cut short
// by the end of the message does nothing and gets its refusal.
//
// Threads: each of the pipe's instances has a connection thread of its own, so a client that holds
// the pipe and stays silent blocks nobody; the commands themselves run one at a time, whichever
// connection carries them, under the command lock, which also guards the registered processes.
// Window commands are only queued there and run on the window queue's thread
// (services/RemoteWindowQueue.h): a slow window holds up no client. Each connection logs through
// its own share of the log (services/ClientLog.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/CriticalSection.h"
#include "core/SettingValues.h"
#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "services/ClientLog.h"
#include "services/PipeChannel.h"
#include "services/RemoteActions.h"
#include "services/RemoteWindowQueue.h"

enum RemoteCommand : uint8_t {
    RCMD_MODES = 1,
    RCMD_WIZARD = 2,
    RCMD_CONFIG = 3,
    RCMD_CALIBRATE = 4,
    RCMD_CALIBRATE_0P = 5,
    RCMD_MINIMIZE = 6,
    RCMD_PAUSE = 7,
    RCMD_MOVE = 8,
    RCMD_MOVELEFTCLICK = 9,
    PCMD_REGISTER = 10,         // pid -> pid, 0 registered now / 1 already / kRefused
    PCMD_UNREGISTER = 12,       // pid -> pid, 0 not registered (or refused) / 1 others remain / 2 none remain
    PCMD_GETXTSTATE = 14,       // pid -> pid, registered
    PCMD_GETETSTATE = 16,       // -> tracker state
    PCMD_CHANGEMODE = 18,       // mode -> previous mode, or kRefused
    PCMD_SAVECALIBRATION = 20,  // -> saved
    PCMD_SUSPEND = 22,          // pid -> registered (0 also when refused)
    PCMD_RESUME = 24,           // pid -> registered (0 also when refused)
};

class RemoteControl : public Singleton<RemoteControl> {
public:
    static constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\QVLXTComm";
    // Far more than any set of clients needs.
    static constexpr size_t kMaxRegisteredProcesses = 256;
    // How long the reply that ends the program waits to be read before the connection goes.
    static constexpr DWORD kFarewellMs = 2000;
    // Clients served at once. While every instance has a client, the client silent the longest is
    // let go once it has been silent for a moment, so a newcomer (a second start that hands over)
    // always gets in, and no client is cut in the middle of its exchange.
    static constexpr unsigned kConnections = 8;
    static constexpr DWORD kSilenceBeforeLettingGoMs = 1000;
    // How long StopServing waits for the connection threads to leave.
    static constexpr DWORD kStopServingMs = 1000;
    // How long a second start waits for an instance of a busy pipe to take it.
    static constexpr DWORD kBusyWaitMs = 5000;
    // The value byte of the refusal of a registration or a mode change, whose other values are a
    // flag or a mode. The other commands refuse with their value 0 (not registered).
    static constexpr uint8_t kRefused = 0xFF;

    // The program's pipe.
    RemoteControl();
    // Opens the pipe as a client when another instance of this user serves it; otherwise creates
    // it and starts the connection threads.
    explicit RemoteControl(const StringW& pipeName);
    // Stops the connection threads, closes the registered processes' handles and the pipe.
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // False when another instance serves the pipe, when a process of another user holds it or when
    // it could not be created.
    bool IsServing() const { return serving; }
    // The pipe is held by a process that does not run as this user: nothing is handed to it, and
    // this instance runs on without remote control.
    bool IsHeldByAnotherUser() const { return heldByAnotherUser; }

    // The objects must outlive the connection threads (StopCommands or destruction). A window
    // command waits in the window queue until the window actions are set, and is dropped with a
    // warning when they do not come (services/RemoteWindowQueue.h). A command that needs the
    // application actions (a suspend, a resume, the last client's leave of a start on demand) waits
    // for them, and its reply with it: the pipe serves from early in the start-up, and a suspend
    // that came before the program could take it would be lost while its client heard it taken.
    void SetWindowActions(RemoteWindowActions* actions) { windowQueue.SetActions(actions); }
    void SetApplicationActions(RemoteApplicationActions* actions);

    // Client side of the hand-over: asks the serving instance to show its mode bar. True when the
    // message reached the pipe.
    bool SendShowModes();

    // No command runs after this returns; the pipe stays open (a later instance still finds it
    // served). Shutdown calls it before it takes down what commands reach.
    void StopCommands();

    // After a crash: no command runs any more and the pipe's name is free, so that a new start of the
    // program serves it instead of handing over to a dying process. A connection still busy with a
    // command after a moment is closed all the same: what it waits for is held by the crash.
    void StopServing();

    // Forgets registered processes that have ended.
    void PurgeExitedProcesses();

private:
    // One instance of the pipe and the thread that serves its clients.
    struct Connection {
        explicit Connection(std::unique_ptr<PipeChannel> serverEnd) : channel(std::move(serverEnd)) {}
        std::unique_ptr<PipeChannel> channel;
        WorkerThread thread;
        std::atomic<bool> busy{false};        // a client is connected
        std::atomic<uint64_t> client{0};      // the channel's count of connections: the client's number
        std::atomic<uint64_t> letGo{0};       // the number of the client asked to go, 0 for none
        std::atomic<ULONGLONG> lastHeard{0};  // when the client connected or was last served
        ClientLog log;                        // the connection thread's only: its share of the log
    };
    // What is left to do once the command lock is released.
    struct Outcome {
        bool reply = false;
        bool quit = false;
    };

    bool ReachServer(const StringW& pipeName);
    void RunConnection(Connection* connection);
    void NoteClient(Connection& connection, bool received);
    void MakeRoom();
    void ExecuteNext(Connection& connection);
    Outcome Execute(PipeChannel& channel, uint8_t code);
    void SetMouseMode(EMouseMode mode, const wchar_t* logText);
    Outcome Register(PipeChannel& channel);
    Outcome Unregister(PipeChannel& channel);
    Outcome ReportRegistration(PipeChannel& channel);
    Outcome ReportTrackerState(PipeChannel& channel);
    Outcome ChangeMode(PipeChannel& channel);
    Outcome SaveCalibration(PipeChannel& channel);
    Outcome SuspendOrResume(PipeChannel& channel, uint8_t code);
    // Queues action for the window actions, which it waits for.
    void WithWindows(void (RemoteWindowActions::*action)());
    // Runs action once the application actions are set; dropped when the connection stops first.
    void WithApplication(void (RemoteApplicationActions::*action)());
    // Builds one reply message in the channel's output: code + 1, the pid when given, value.
    static Outcome Reply(PipeChannel& channel, uint8_t code, const uint32_t* pid, uint8_t value);
    // The program is about to end: lets the client read the last reply, then drops the connection.
    static void SayFarewell(PipeChannel& channel, const WorkerThread& thread);
    static void DiscardInput(PipeChannel& channel);
    bool IsRegistered(uint32_t pid) const { return registered.count(pid) != 0; }

    PipeChannel client;  // the hand-over's end, in an instance that does not serve
    std::vector<std::unique_ptr<Connection>> connections;
    CriticalSection commandLock;  // one command at a time; guards registered
    CriticalSection roomLock;     // one decision at a time on whom to let go
    // Registered process ids with a handle to watch for their end; null when it could not be opened.
    std::map<uint32_t, UniqueKernelHandle> registered;
    RemoteWindowQueue windowQueue;
    std::atomic<RemoteApplicationActions*> applicationActions{nullptr};
    UniqueEvent applicationActionsSet{CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // manual reset
    bool serving = false;
    bool heldByAnotherUser = false;
};
