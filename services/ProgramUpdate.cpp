#include "services/ProgramUpdate.h"

#include <cwchar>
#include <optional>
#include <string>
#include <utility>

#include "core/Callback.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "services/HttpConnection.h"
#include "services/ServerHosts.h"
#include "services/UpdateVersionFile.h"

namespace {

// How often a download reports its progress while data arrives.
constexpr int kProgressStepMs = 250;

// The status line is read as soon as it arrives. Only "200" delivers the file asked for: an error
// page must neither be taken for a version file (a server banner may well contain "Version: ") nor
// end up as the installer.
bool IsStatusOk(const StringW& statusLine) {
    const wchar_t* space = wcschr(statusLine.CStr(), L' ');
    return space && wcstol(space + 1, nullptr, 10) == 200;
}

// A finished download counts only when the file holds bytes, all that the server announced: a
// reply of "Content-Length: 0" completes at once, and so may a file taken for current.
bool IsWholeInstaller(const StringW& path, int32_t announcedBytes) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.CStr(), GetFileExInfoStandard, &attributes))
        return false;
    const uint64_t size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    return size > 0 && (announcedBytes < 0 || size == static_cast<uint64_t>(announcedBytes));
}

// Signed: a time in the future (the clock was set back) never counts as passed.
bool HasPassed(const Time& since, int64_t milliseconds) {
    return Time::Now().MillisecondsSince(since) >= milliseconds;
}

}  // namespace

ProgramUpdate::ProgramUpdate() : ProgramUpdate(Options{.host = UpdateServerHost()}) {}

ProgramUpdate::ProgramUpdate(Options options)
    : options_(std::move(options)),
      launcher_(options_.launcher ? options_.launcher : std::make_shared<InstallerLauncher>()) {}

ProgramUpdate::~ProgramUpdate() {
    thread_.Stop();
}

void ProgramUpdate::Start() {
    if (thread_.HasThread())
        return;
    thread_.Start(MakeDirectCallback(this, &ProgramUpdate::RunWorker));
}

StringW ProgramUpdate::GetVersion() const {
    ScopedLock lock(textLock_);
    return versionText_;
}

StringW ProgramUpdate::GetDescription() const {
    ScopedLock lock(textLock_);
    return description_;
}

StringW ProgramUpdate::GetInstallerPath() const {
    ScopedLock lock(textLock_);
    return installerPath_;
}

void ProgramUpdate::SetState(EState state) {
    if (state_.exchange(state, std::memory_order_acq_rel) != state)
        observers.Fire(true);
}

void ProgramUpdate::RunWorker() {
    Time lastCheck;
    Time lastDownload;
    while (!StopRequested()) {
        switch (DueOperation(lastCheck, lastDownload)) {
        case Operation::kCheck:
            lastCheck = Time::Now();
            CheckVersion();
            break;
        case Operation::kDownload:
            lastDownload = Time::Now();
            Download();
            break;
        case Operation::kNone:
            // Nothing due: look again a little later, or leave at once when asked to stop.
            WaitForSingleObject(thread_.StopEvent(), static_cast<DWORD>(options_.idleWaitMs));
            break;
        }
    }
}

ProgramUpdate::Operation ProgramUpdate::DueOperation(const Time& lastCheck, const Time& lastDownload) const {
    switch (GetState()) {
    case Initial: return Operation::kCheck;
    case RequestFailed: return HasPassed(lastCheck, options_.requestRetryMs) ? Operation::kCheck : Operation::kNone;
    case UpToDate: return HasPassed(lastCheck, options_.recheckMs) ? Operation::kCheck : Operation::kNone;
    case UpdateAvailable:
    case Downloading: return Operation::kDownload;
    case DownloadFailed:
        return HasPassed(lastDownload, options_.downloadRetryMs) ? Operation::kDownload : Operation::kNone;
    case ReadyToInstall: return Operation::kNone;
    }
    return Operation::kNone;
}

void ProgramUpdate::Prepare(HttpConnection& connection) const {
    connection.Transport().SetAbortEvent(thread_.StopEvent());
    connection.Transport().SetConnectTimeout(options_.connectTimeoutMs);
}

void ProgramUpdate::CheckVersion() {
    HttpConnection connection(options_.host, options_.port);
    Prepare(connection);
    connection.url = kVersionFilePath;
    if (!connection.SendRequest()) {
        if (!StopRequested())
            SetState(RequestFailed);
        return;
    }
    SetState(UpToDate);
    // A reply that is missing, late or not the file leaves the state as it is until the next check.
    if (StopRequested() || !connection.ReceiveResponse(options_.replyTimeoutMs) ||
        !IsStatusOk(connection.Response().firstLine))
        return;
    VersionFile file = ParseVersionFile(connection.Response().body);
    if (!file.hasVersion)
        return;
    if (file.newer && !InstallerUrl(file.fileName)) {
        // Nothing outside the installer folder is fetched; the next check is a day away.
        LogLine(logger::Warning, L"Update: version " + std::wstring(file.versionText.CStr()) +
                                     L" is offered with the installer name \"" + file.fileName.CStr() +
                                     L"\", which is not a file name in the installer folder; it is not downloaded.");
        SetState(UpToDate);
        return;
    }
    {
        // Taken together from one reply, and before the state announces them.
        ScopedLock lock(textLock_);
        versionText_ = std::move(file.versionText);
        fileName_ = std::move(file.fileName);
        description_ = std::move(file.description);
    }
    SetState(file.newer ? UpdateAvailable : UpToDate);
}

void ProgramUpdate::Download() {
    // Without a temporary folder the name alone would put the installer into the current folder.
    const StringW folder = GetTempFolderPath();
    if (folder.length == 0) {
        SetState(DownloadFailed);
        return;
    }
    std::optional<StringW> url;
    {
        ScopedLock lock(textLock_);
        installerPath_ = folder + kInstallerFileName;
        url = InstallerUrl(fileName_);
    }
    if (!url) {
        SetState(DownloadFailed);
        return;
    }

    Outcome outcome;
    int32_t announcedBytes = -1;
    {
        // The connection keeps the file open until it is gone, so it ends before the state is told.
        HttpConnection connection(options_.host, options_.port);
        Prepare(connection);
        connection.url = *url;
        connection.downloadPath = GetInstallerPath();
        if (!connection.SendRequest()) {
            if (!StopRequested())
                SetState(RequestFailed);
            return;
        }
        outcome = ReceiveInstaller(connection);
        announcedBytes = connection.Response().contentLength;
    }
    if (outcome == Outcome::kComplete && !IsWholeInstaller(GetInstallerPath(), announcedBytes)) {
        LogLine(logger::Warning,
                L"Update: the downloaded installer is empty or shorter than announced; it is "
                L"downloaded again later.");
        DeleteFileW(GetInstallerPath().CStr());
        outcome = Outcome::kFailed;
    }
    if (outcome == Outcome::kComplete)
        SetState(ReadyToInstall);
    else if (outcome == Outcome::kFailed)
        SetState(DownloadFailed);
}

ProgramUpdate::Outcome ProgramUpdate::ReceiveInstaller(HttpConnection& connection) {
    // In steps, so the progress is reported while the file arrives; a stalled server is left only
    // when the worker is asked to stop (the abort event ends the wait).
    for (;;) {
        const bool complete = connection.ReceiveResponse(kProgressStepMs);
        if (StopRequested())
            return Outcome::kAbandoned;
        const StringW& statusLine = connection.Response().firstLine;
        if ((!complete && !connection.Transport().IsConnected()) || (statusLine.length != 0 && !IsStatusOk(statusLine)))
            return Outcome::kFailed;
        progress_.store(connection.Progress(), std::memory_order_release);
        if (connection.Progress() != 0 && GetState() != Downloading)
            SetState(Downloading);
        if (complete)
            return Outcome::kComplete;
    }
}

bool ProgramUpdate::Install() {
    if (GetState() != ReadyToInstall)
        return false;
    return launcher_->Launch(GetInstallerPath()) == InstallerLauncher::Outcome::kStarted;
}
