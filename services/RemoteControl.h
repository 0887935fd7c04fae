// The remote-control pipe: other programs on this machine switch the mouse mode, open the mode
// bar, the settings window or the wizard, start a calibration, register by process id, ask for
// the program's and the tracker's state, save the profile's calibration, and suspend or resume
// the program. A program started on demand ("-") ends when its last registered client leaves.
//
// The same pipe keeps the program to one instance: the first instance serves it, a later one finds
// it served, hands over (the running one shows its mode bar) and ends.
//
//   RemoteControl* remote = RemoteControl::Instance();
//   if (!remote->IsServing()) { remote->SendShowModes(); exit(1); }
//   remote->SetApplicationActions(&lifecycle);
//
// Wire format: a request message holds commands back to back, each a code byte and its fixed
// arguments (process ids u32 little-endian, a mode one byte). Each command with a reply gets a
// message of its own whose first byte is the code plus 1. One command thread reads and executes
// them one at a time; the registered-process map belongs to it alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"
#include "core/WorkerThread.h"
#include "services/PipeChannel.h"
#include "services/RemoteActions.h"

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
    PCMD_REGISTER = 10,         // pid -> pid, already registered
    PCMD_UNREGISTER = 12,       // pid -> pid, 0 not registered / 1 others remain / 2 none remain
    PCMD_GETXTSTATE = 14,       // pid -> pid, registered
    PCMD_GETETSTATE = 16,       // -> tracker state
    PCMD_CHANGEMODE = 18,       // mode -> previous mode
    PCMD_SAVECALIBRATION = 20,  // -> saved
    PCMD_SUSPEND = 22,          // pid -> registered
    PCMD_RESUME = 24,           // pid -> registered
};

class RemoteControl : public Singleton<RemoteControl> {
public:
    static constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\QVLXTComm";
    // Far more than any set of clients needs; a flood of made-up process ids stops here.
    static constexpr size_t kMaxRegisteredProcesses = 256;
    // How long the reply that ends the program waits to be read before the connection goes.
    static constexpr DWORD kFarewellMs = 2000;

    // The program's pipe.
    RemoteControl();
    // Opens the pipe as a client when another instance serves it; otherwise creates it and starts
    // the command thread.
    explicit RemoteControl(const StringW& pipeName);
    // Stops the command thread, closes the registered processes' handles and the pipe.
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // False when another instance serves the pipe or it could not be created.
    bool IsServing() const { return serving; }

    // Until these are set, commands that need them are logged and do nothing. The objects must
    // outlive the command thread (StopCommands or destruction).
    void SetWindowActions(RemoteWindowActions* actions) { windowActions.store(actions); }
    void SetApplicationActions(RemoteApplicationActions* actions) { applicationActions.store(actions); }

    // Client side of the hand-over: asks the serving instance to show its mode bar. True when the
    // message reached the pipe.
    bool SendShowModes();

    // No command runs after this returns; the pipe stays open (a later instance still finds it
    // served). Shutdown calls it before it takes down what commands reach.
    void StopCommands() { thread.Stop(); }

    // Body of the command thread.
    void RunWorker();
    // Forgets registered processes that have ended.
    void PurgeExitedProcesses();

private:
    void Execute(uint8_t code);
    void SetMouseMode(int32_t mode, const wchar_t* logText);
    void Register();
    void Unregister();
    void ReportRegistration();
    void ReportTrackerState();
    void ChangeMode();
    void SaveCalibration();
    void SuspendOrResume(uint8_t code);
    // Runs action on the window actions, when there are any.
    void WithWindows(void (RemoteWindowActions::*action)());
    void WithApplication(void (RemoteApplicationActions::*action)());
    // One reply message: code + 1, the pid when given, value.
    void Reply(uint8_t code, const uint32_t* pid, uint8_t value);
    // The program is about to end: lets the client read the last reply, then drops the connection.
    void SayFarewell();
    void DiscardInput();
    bool IsRegistered(uint32_t pid) const { return registered.count(pid) != 0; }

    PipeChannel channel;
    WorkerThread thread;
    // Registered process ids with a handle to watch for their end; null when it could not be opened.
    std::map<uint32_t, UniqueKernelHandle> registered;
    std::atomic<RemoteWindowActions*> windowActions{nullptr};
    std::atomic<RemoteApplicationActions*> applicationActions{nullptr};
    bool serving = false;
};
