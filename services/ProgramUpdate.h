// Keeps the program up to date: a worker thread asks the update server whether a newer version is
// offered, downloads its installer into the user's temporary folder and then stays idle; when the
// user chose to install, shutdown hands the installer to the Windows installer (Install) as the
// program ends.
//
//   ProgramUpdate::Instance()->observers.Add(this, MakeMarshalledCallback(root, this, &Window::OnUpdate));
//   ... OnUpdate (on the window's own thread): ProgramUpdate::Instance()->GetState() ...
//
// The worker's state machine, one pass at a time:
//   Initial          check at once
//   RequestFailed    check again when requestRetryMs (300 s) have passed since the last check
//   UpToDate         check again when recheckMs (a day) have passed since the last check
//   UpdateAvailable  download at once
//   DownloadFailed   download again when downloadRetryMs (300 s) have passed since the last attempt began
//   ReadyToInstall   nothing further
// A pass that ran nothing waits idleWaitMs (5 s) for the stop event. Observers are told of every
// change of the state, and only of a change. Stopping the worker ends a running exchange at once and
// leaves the state as it was.
//
// What the server offers is not trusted: an installer name that is not a plain file name is not
// fetched, a download that is empty or shorter than announced counts as failed, and only an
// installer signed like the program itself is ever run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/CallbackList.h"
#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/Time.h"
#include "core/WorkerThread.h"
#include "services/InstallerLauncher.h"
#include "services/SocketTransport.h"

class HttpConnection;

// The downloaded installer's name in the user's temporary folder.
constexpr wchar_t kInstallerFileName[] = L"Quarvel Tessivo Play.msi";

class ProgramUpdate : public Singleton<ProgramUpdate> {
public:
    enum EState : int32_t {
        Initial = 0,
        RequestFailed = 1,    // the version or the download request could not be sent
        UpToDate = 2,         // the request went out; no newer version was offered
        UpdateAvailable = 3,  // a newer version is offered
        Downloading = 4,      // its installer is arriving
        DownloadFailed = 5,   // the download broke off
        ReadyToInstall = 6,   // the installer is complete in the temporary folder
    };

    struct Options {
        StringW host;
        uint16_t port = kHttpPort;
        int idleWaitMs = 5000;
        int64_t recheckMs = 86400 * 1000LL;
        int64_t requestRetryMs = 300 * 1000LL;
        int64_t downloadRetryMs = 300 * 1000LL;
        int replyTimeoutMs = 5000;  // for the version file
        int connectTimeoutMs = SocketTransport::kConnectTimeoutMs;
        std::shared_ptr<InstallerLauncher> launcher;  // null: the system's
    };

    // Creates no thread: Start does.
    explicit ProgramUpdate(Options options);
    // Stops the worker, ending a running exchange at once.
    ~ProgramUpdate();
    ProgramUpdate(const ProgramUpdate&) = delete;
    ProgramUpdate& operator=(const ProgramUpdate&) = delete;

    // Starts the worker unless it runs already.
    void Start();

    EState GetState() const { return state_.load(std::memory_order_acquire); }
    // Download progress in percent.
    int32_t GetProgress() const { return progress_.load(std::memory_order_acquire); }
    StringW GetVersion() const;
    StringW GetDescription() const;
    StringW GetInstallerPath() const;

    // Set by the settings window's update notice; shutdown then calls Install.
    void SetInstallAtExit(bool install) { installAtExit_.store(install, std::memory_order_release); }
    bool InstallAtExit() const { return installAtExit_.load(std::memory_order_acquire); }

    // Starts the Windows installer on the downloaded installer when it is complete and signed with
    // this program's own certificate (InstallerLauncher); does not wait for it. True when the
    // installer was started.
    bool Install();

    // The worker's two operations.
    void CheckVersion();
    void Download();

    // Fired asynchronously on every change of the state; the callbacks take no arguments.
    CallbackList observers;

private:
    friend class Singleton<ProgramUpdate>;
    // The program's instance: the update server of the settings, on port 80.
    ProgramUpdate();

    enum class Operation { kNone, kCheck, kDownload };
    enum class Outcome { kComplete, kFailed, kAbandoned };

    void RunWorker();
    Operation DueOperation(const Time& lastCheck, const Time& lastDownload) const;
    bool StopRequested() const { return thread_.StopRequested(); }
    // Tells the observers when the state changes.
    void SetState(EState state);
    // A connection that gives up at once when the worker is asked to stop.
    void Prepare(HttpConnection& connection) const;
    Outcome ReceiveInstaller(HttpConnection& connection);

    const Options options_;
    const std::shared_ptr<InstallerLauncher> launcher_;
    std::atomic<EState> state_{Initial};
    std::atomic<int32_t> progress_{0};
    std::atomic<bool> installAtExit_{false};

    // The texts are written by the worker and read by windows on their own threads.
    mutable CriticalSection textLock_;
    StringW versionText_;
    StringW fileName_;
    StringW description_;
    StringW installerPath_;

    WorkerThread thread_;
};
