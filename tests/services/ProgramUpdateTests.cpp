/*
 * Runs ProgramUpdate against a scripted local web server and checks which requests arrive, when
 * they arrive, which states the observers hear of and what ends up on disk. A test first adds
 * files or queues replies, then subscribes a StateRecorder, and only then calls Start(), so that
 * no early notice is missed. It waits on the recorder or on the server's request count before it
 * looks at results. The downloaded installer has one fixed place in the temp folder, shared by the
 * tests, so it is removed around them. The launcher tests replace signature lookup and process
 * start, which leaves the decision between them to be tested.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WebServerFixture.h"
#include "core/Callback.h"
#include "core/ModuleFiles.h"
#include "core/Paths.h"
#include "services/InstallerLauncher.h"
#include "services/ProgramUpdate.h"
#include "services/UpdateVersionFile.h"
#include "support/Events.h"
#include "support/TempFolder.h"

namespace {

using Reply = WebServer::Reply;
using State = ProgramUpdate::EState;
using Clock = std::chrono::steady_clock;

const std::string kVersionPath = Narrow(kVersionFilePath);
const std::string kInstallerName = "TessivoSetup-1.9.5.0.msi";
// Built from the constant above, so it must stay below it: constants in one file are initialised
// in the order they are written. Nothing is put between the parts, so the folder has to end in a
// slash.
const std::string kInstallerPath = Narrow(kInstallerFolderPath) + kInstallerName;

// Bytes that a text reader would spoil: line ends, lone CRs, NULs.
std::string ProgramUpdateInstallerBytes(size_t size) {
    std::string bytes(size, '\0');
    // The pattern is indexed as an array, not read as a C string, so the NUL inside it ends
    // nothing. i % 8 stays on its eight bytes and off the literal's own terminator.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = "\xd0\xcf\r\n\0\r\x11\xe0"[i % 8];
    return bytes;
}

// The installer name is the same for whatever version is given, so the version alone decides
// whether there is something to fetch. The bar in the description is expected back from
// GetDescription() as a line break.
std::string VersionFileText(const std::string& version) {
    return "Version: " + version + "\r\nFile: " + kInstallerName + "\r\nDescription: First|Second\r\n";
}

// The local name does not depend on the file name the server offers, so one case can find the file
// an earlier one left unless it is removed.
std::filesystem::path InstallerFile() {
    return std::filesystem::path(GetTempFolderPath().CStr()) / kInstallerFileName;
}

// Every state the observers were told of, in order, with the time of the notice.
class StateRecorder {
public:
    // Subscribes in the body, when the mutex and the lists already exist for a callback to use.
    // The state before the first notice is not recorded.
    explicit StateRecorder(ProgramUpdate& update) : update_(&update) {
        update.observers.Add(this, MakeDirectCallback(this, &StateRecorder::OnChange));
    }
    // A recorder declared after its update is destroyed before it, so the list is still there to
    // leave. Where the update goes first, Forget() must have been called.
    ~StateRecorder() {
        if (update_)
            update_->observers.Remove(this);
    }

    // The update and its list are gone: nothing to unsubscribe from.
    void Forget() { update_ = nullptr; }

    // Searches the whole history, not the current state, so a state that was passed through
    // quickly still counts and one already seen returns at once. False means the time ran out.
    bool WaitUntilSeen(State state, DWORD milliseconds) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return IndexOf(state).has_value(); });
    }
    // Returns a copy made under the lock, so a test can compare it while further notices come in.
    std::vector<State> States() const {
        std::lock_guard<std::mutex> lock(lock_);
        return states_;
    }
    // When the observers were first told of state.
    Clock::time_point SeenAt(State state) const {
        std::lock_guard<std::mutex> lock(lock_);
        const std::optional<size_t> index = IndexOf(state);
        // A state never seen gives the clock's epoch rather than an error, so wait for the state
        // before measuring from it.
        return index ? times_[*index] : Clock::time_point();
    }

private:
    void OnChange() {
        {
            // State and time go in under one lock, which keeps both lists the same length with
            // matching indexes. The state is the one GetState() gives while the notice runs.
            std::lock_guard<std::mutex> lock(lock_);
            states_.push_back(update_->GetState());
            times_.push_back(Clock::now());
        }
        // Notified after the lock is released, so a woken waiter does not run straight into a
        // mutex still held here.
        changed_.notify_all();
    }
    // Takes no lock itself: callers already hold lock_, and a std::mutex must not be locked twice
    // by one thread. Finds the first occurrence, so for UpToDate, UpdateAvailable, Downloading,
    // DownloadFailed, Downloading it gives 2 for Downloading, not 4.
    std::optional<size_t> IndexOf(State state) const {
        for (size_t i = 0; i < states_.size(); ++i) {
            if (states_[i] == state)
                return i;
        }
        return std::nullopt;
    }

    // Not owned; null once Forget() was called.
    ProgramUpdate* update_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<State> states_;
    std::vector<Clock::time_point> times_;
};

// A self-signed certificate of the test's own, its key thrown away: enough to stand for a
// publisher's signing certificate. Two calls with one subject give two different certificates.
UniqueCertificate MakeCertificate(const wchar_t* subject) {
    HCRYPTPROV provider = 0;
    // CRYPT_VERIFYCONTEXT opens no stored key container, so the key made below exists only as long
    // as this context.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return nullptr;
    UniqueCertificate certificate;
    HCRYPTKEY key = 0;
    BYTE name[256];
    // Goes in as the size of the buffer and comes back as the length of the encoded name, which
    // the blob below needs.
    DWORD nameBytes = sizeof name;
    // The upper 16 bits of the flags carry the key length, here 1024 bits. Each call generates a
    // new key, which is why equal subjects still give different certificates. If either step
    // fails, the result stays empty and callers have to check it.
    if (CryptGenKey(provider, AT_SIGNATURE, 1024u << 16, &key) &&
        CertStrToNameW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, name, &nameBytes, nullptr)) {
        CERT_NAME_BLOB nameBlob{nameBytes, name};
        certificate.reset(
            CertCreateSelfSignCertificate(provider, &nameBlob, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    // The key handle belongs to the provider context, so it is destroyed before the context is
    // released. The certificate carries only the public half and outlives both.
    if (key)
        CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    return certificate;
}

// Presents the signers a test chooses instead of asking WinVerifyTrust (a file it does not name
// is unsigned), and records what would be started instead of running an installer. Without
// signers the system's check runs for real.
class RecordingLauncher : public InstallerLauncher {
public:
    // No value and an empty map differ: without a value the real check runs, with an empty map no
    // file is signed. The certificates are borrowed, so the test must keep them alive while the
    // launcher is used.
    std::optional<std::map<std::wstring, const CERT_CONTEXT*>> signers;
    std::vector<StringW> checked;
    std::vector<InstallerCommand> started;

protected:
    SignatureCheck CheckSignature(const StringW& path) override {
        // Recorded before the branch, so real checks are listed as well, in the order they were
        // asked for.
        checked.push_back(path);
        if (!signers)
            return InstallerLauncher::CheckSignature(path);
        SignatureCheck check;
        auto found = signers->find(path.CStr());
        // A path missing from the map and a path mapped to null end the same way: the check is
        // returned as constructed, without a signer.
        if (found != signers->end() && found->second) {
            check.trust = ERROR_SUCCESS;
            // Takes a reference of its own, because the check releases its signer while the test
            // still owns the original.
            check.signer.reset(CertDuplicateCertificateContext(found->second));
        }
        return check;
    }
    bool StartProcess(const InstallerCommand& command) override {
        started.push_back(command);
        // Reports success, so the caller carries on as if the process had started.
        return true;
    }
};

class ProgramUpdateTest : public WebServerFixture {
protected:
    void SetUp() override {
        WebServerFixture::SetUp();
        // Also done before the test, since a run that was broken off may have left an installer
        // that would pass for a fresh download.
        RemoveInstaller();
    }
    void TearDown() override { RemoveInstaller(); }

    static void RemoveInstaller() {
        std::error_code error;
        // With the error code overload a missing file, the usual case here, does not throw.
        std::filesystem::remove(InstallerFile(), error);
    }

    // Quick waits; a day between checks and 300 s between failed requests unless a test says otherwise.
    ProgramUpdate::Options FastOptions() const {
        ProgramUpdate::Options options;
        options.host = Host();
        options.port = server.Port();
        // Keeps the pause between idle passes short, so an interval that has run out is noticed
        // soon. Tests about the wait itself raise it to 5000.
        options.idleWaitMs = 20;
        options.replyTimeoutMs = 1000;
        options.connectTimeoutMs = 2000;
        return options;
    }

    void OfferVersion(const std::string& version, const std::string& installer) {
        server.AddFile(kVersionPath, VersionFileText(version));
        server.AddFile(kInstallerPath, installer);
    }

    // The request count stays at count for a while.
    bool StaysAt(size_t count, DWORD milliseconds) {
        // The first half uses up the whole time when the check passes. The second half is needed
        // because a count that never reached the expected number would satisfy the first as well.
        return !server.WaitForRequests(count + 1, milliseconds) && server.Requests().size() == count;
    }
};

TEST_F(ProgramUpdateTest, NewerVersionIsDownloadedAtOnceAndThenLeftAlone) {
    const std::string installer = ProgramUpdateInstallerBytes(300000);
    OfferVersion("1.9.5.0", installer);
    ProgramUpdate::Options options = FastOptions();
    // Every interval over at once and a long idle wait: only a pass that runs nothing may wait.
    options.idleWaitMs = 5000;
    // With zero intervals a further check or download would be due at once, so a finished update
    // that did not stop by itself would show up as a third request.
    options.recheckMs = 0;
    options.requestRetryMs = 0;
    options.downloadRetryMs = 0;
    ProgramUpdate update(options);
    StateRecorder recorder(update);
    update.Start();

    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::ReadyToInstall, test_events::kWait));
    // UpToDate comes first even though a newer version is on offer. The stopping test relies on it
    // too, as the state held while the version reply is still awaited.
    EXPECT_EQ(recorder.States(), (std::vector<State>{ProgramUpdate::UpToDate, ProgramUpdate::UpdateAvailable,
                                                     ProgramUpdate::Downloading, ProgramUpdate::ReadyToInstall}));
    EXPECT_TRUE(StaysAt(2, 500));  // nothing further once the installer is there
    const std::vector<WebServer::Request> requests = server.Requests();
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/fileadmin/download/software/Wq7nTe2k//version-1.9.4.0");
    EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1");
    EXPECT_EQ(requests[1].target, "/fileadmin/download/software/Wq7nTe2k/" + kInstallerName);
    // Half the idle wait of 5000: had the update paused between the version check and the
    // download, the gap would be at least twice this limit.
    EXPECT_LT(MillisecondsBetween(requests[0].answeredAt, requests[1].acceptedAt), 2500);

    EXPECT_EQ(update.GetInstallerPath(), GetTempFolderPath() + L"Quarvel Tessivo Play.msi");
    EXPECT_TRUE(ReadFileBytes(InstallerFile()) == installer);
    EXPECT_EQ(update.GetProgress(), 100);
    EXPECT_EQ(update.GetVersion(), L"1.9.5.0");
    EXPECT_EQ(update.GetDescription(), L"First\r\nSecond");
}

TEST_F(ProgramUpdateTest, NoNewerVersionIsCheckedAgainLaterAndToldOnce) {
    struct Case {
        const char* name;
        Reply reply;
        const wchar_t* version;
    };
    const Case cases[] = {
        {"the program's own version", Reply::Serve(), L"1.9.4.0"},
        {"reply too late", Reply::Stall(), L""},
        {"closed without a reply", Reply::Close(), L""},
        {"error page", Reply::Text("HTTP/1.1 404 Not Found", "Server Version: 2.0.0.0\r\n"), L""},
        {"empty first line", Reply::Text("HTTP/1.1 200 OK", "\r\nVersion: 2.0.0.0\r\n"), L""},
    };
    constexpr int kRecheckMs = 400;
    server.AddFile(kVersionPath, VersionFileText("1.9.4.0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server and its request list are shared by the cases, so counts are taken relative to
        // this one.
        const size_t before = server.Requests().size();
        for (int i = 0; i < 3; ++i)
            server.Script(c.reply);
        ProgramUpdate::Options options = FastOptions();
        options.recheckMs = kRecheckMs;
        // Below the recheck time of 400, so a stalled check is given up before that much time has
        // passed since it began.
        options.replyTimeoutMs = 300;
        ProgramUpdate update(options);
        StateRecorder recorder(update);
        update.Start();

        ASSERT_TRUE(server.WaitForRequests(before + 3, test_events::kWait));
        const std::vector<WebServer::Request> requests = server.Requests();
        // Timed from the second check: the first one also starts Windows Sockets.
        EXPECT_GE(MillisecondsBetween(requests[before + 1].acceptedAt, requests[before + 2].acceptedAt),
                  kRecheckMs - 100);
        // Three checks, one entry: a check that ends in the state already told does not notify the
        // observers again.
        EXPECT_EQ(recorder.States(), std::vector<State>{ProgramUpdate::UpToDate});
        EXPECT_EQ(update.GetVersion(), c.version);
    }
}

TEST_F(ProgramUpdateTest, UnreachableServerIsAskedAgainAfterTheRetryTime) {
    constexpr int kRetryMs = 1500;
    // Nothing listens on this port at first, so the first check fails to connect. The late server
    // then takes the same port.
    const uint16_t port = UnusedPort();
    ASSERT_NE(port, 0);
    ProgramUpdate::Options options = FastOptions();
    options.port = port;
    options.requestRetryMs = kRetryMs;
    ProgramUpdate update(options);
    StateRecorder recorder(update);
    update.Start();
    // The server may start only after the failure was seen, or the first check could already
    // succeed.
    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::RequestFailed, test_events::kWait));

    WebServer late;
    ASSERT_TRUE(late.Start(port));
    late.AddFile(kVersionPath, VersionFileText("1.9.4.0"));
    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::UpToDate, test_events::kWait));
    ASSERT_TRUE(late.WaitForRequests(1, test_events::kWait));
    const long long retryAfter =
        MillisecondsBetween(recorder.SeenAt(ProgramUpdate::RequestFailed), late.Requests().at(0).acceptedAt);
    // With a retry time of 1500 the request must arrive between 1300 and 4500 ms after the failure
    // notice. The wide upper side leaves room for a slow machine.
    EXPECT_GE(retryAfter, kRetryMs - 200);
    EXPECT_LT(retryAfter, kRetryMs + 3000);
    EXPECT_EQ(recorder.States(), (std::vector<State>{ProgramUpdate::RequestFailed, ProgramUpdate::UpToDate}));
}

TEST_F(ProgramUpdateTest, BrokenDownloadIsRetriedCountedFromTheStartOfTheAttempt) {
    constexpr int kRetryMs = 2000;
    constexpr DWORD kBreakAfterMs = 2000;
    const std::string installer = ProgramUpdateInstallerBytes(200000);
    OfferVersion("1.9.5.0", installer);
    // Half the file, a pause, a few more bytes, then the connection ends.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(installer.size()) + "\r\n\r\n";
    Reply broken = Reply::Raw({head + installer.substr(0, 100000), installer.substr(100000)}, kBreakAfterMs);
    // The first part holds 100000 installer bytes and ten more follow the pause, so the connection
    // ends 99990 bytes short of the announced 200000.
    broken.cutAfter = head.size() + 100010;
    broken.closeAfterAnswer = true;
    // Replies are used in request order: the first answers the version check, the second breaks
    // the download. The third request finds nothing queued and gets the real file.
    server.Script(Reply::Serve());
    server.Script(broken);

    ProgramUpdate::Options options = FastOptions();
    options.downloadRetryMs = kRetryMs;
    ProgramUpdate update(options);
    StateRecorder recorder(update);
    update.Start();

    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::ReadyToInstall, test_events::kWait + kRetryMs));
    EXPECT_EQ(recorder.States(), (std::vector<State>{ProgramUpdate::UpToDate, ProgramUpdate::UpdateAvailable,
                                                     ProgramUpdate::Downloading, ProgramUpdate::DownloadFailed,
                                                     ProgramUpdate::Downloading, ProgramUpdate::ReadyToInstall}));
    const std::vector<WebServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, kInstallerPath);
    // Counted from the failure, the retry would come only after kBreakAfterMs + kRetryMs.
    const long long retryAfter = MillisecondsBetween(requests[1].acceptedAt, requests[2].acceptedAt);
    // The attempt breaks after about 2000 ms, when a retry counted from its start is due as well.
    // The bounds are 1900 and 3500, while a count from the failure would give about 4000.
    EXPECT_GE(retryAfter, kRetryMs - 100);
    EXPECT_LT(retryAfter, kBreakAfterMs + kRetryMs - 500);
    // Also shows that the 100010 bytes of the broken attempt were not kept in front of the new
    // ones.
    EXPECT_TRUE(ReadFileBytes(InstallerFile()) == installer);
}

TEST_F(ProgramUpdateTest, EmptyDownloadFailsAndIsRetried) {
    constexpr int kRetryMs = 600;
    const std::string installer = ProgramUpdateInstallerBytes(20000);
    OfferVersion("1.9.5.0", installer);
    server.Script(Reply::Serve());
    server.Script(Reply::Text("HTTP/1.1 200 OK", ""));  // Content-Length: 0
    auto launcher = std::make_shared<RecordingLauncher>();
    ProgramUpdate::Options options = FastOptions();
    options.downloadRetryMs = kRetryMs;
    options.launcher = launcher;
    ProgramUpdate update(options);
    StateRecorder recorder(update);
    update.Start();

    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::DownloadFailed, test_events::kWait));
    // This and the next two checks have to be done within the 600 ms before the retry, which puts
    // a real installer in place.
    EXPECT_FALSE(std::filesystem::exists(InstallerFile()));  // no empty installer left behind
    EXPECT_FALSE(update.Install());
    // Install() refused by itself, without asking the launcher to look at any signature.
    EXPECT_TRUE(launcher->checked.empty());

    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::ReadyToInstall, test_events::kWait));
    // Downloading is missing before DownloadFailed: the empty reply brought no data, and only the
    // second attempt reaches that state.
    EXPECT_EQ(recorder.States(), (std::vector<State>{ProgramUpdate::UpToDate, ProgramUpdate::UpdateAvailable,
                                                     ProgramUpdate::DownloadFailed, ProgramUpdate::Downloading,
                                                     ProgramUpdate::ReadyToInstall}));
    EXPECT_TRUE(ReadFileBytes(InstallerFile()) == installer);
}

// The file name comes from the server: it may only name a file in the installer folder, and goes
// out escaped so it cannot add to the path or the query.
TEST_F(ProgramUpdateTest, InstallerNameMayOnlyNameAFileInTheInstallerFolder) {
    struct Case {
        const char* name;
        std::string fileLine;  // empty: none
        std::string fetched;   // the installer request's target; empty: nothing is fetched
    };
    const std::string folder = Narrow(kInstallerFolderPath);
    // In the first name a blank becomes %20, the brackets %28 and %29, the hash %23, the percent
    // sign %25 and the query mark %3F. Letters, digits and the dot stay as they are.
    const Case cases[] = {
        {"blanks, brackets, hash, percent and query marks are escaped", "File: Tessivo Setup (x64)#1%?.msi",
         folder + "Tessivo%20Setup%20%28x64%29%231%25%3F.msi"},
        {"up the tree", "File: ../../../index.php", ""},
        {"no file line", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.AddFile(kVersionPath, "Version: 1.9.5.0\r\n" + (c.fileLine.empty() ? "" : c.fileLine + "\r\n"));
        // Stored under the escaped target, so the download succeeds only if the request is escaped
        // in just this way.
        if (!c.fetched.empty())
            server.AddFile(c.fetched, ProgramUpdateInstallerBytes(3000));
        const size_t before = server.Requests().size();
        ProgramUpdate update(FastOptions());
        StateRecorder recorder(update);
        update.Start();
        if (c.fetched.empty()) {
            ASSERT_TRUE(server.WaitForRequests(before + 1, test_events::kWait));
            EXPECT_TRUE(StaysAt(before + 1, 300));
            EXPECT_EQ(recorder.States(), std::vector<State>{ProgramUpdate::UpToDate});
            EXPECT_FALSE(std::filesystem::exists(InstallerFile()));
        } else {
            ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::ReadyToInstall, test_events::kWait));
            ASSERT_EQ(server.Requests().size(), before + 2);
            EXPECT_EQ(server.Requests()[before + 1].target, c.fetched);
        }
        // The first case leaves an installer behind, and the next ones check that none exists.
        RemoveInstaller();
    }
}

TEST_F(ProgramUpdateTest, StoppingEndsAtOnceAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string offered;
        State waitFor;
    };
    const std::string installer = ProgramUpdateInstallerBytes(200000);
    const Case cases[] = {
        {"waiting for the version file", {Reply::Stall()}, "1.9.5.0", ProgramUpdate::UpToDate},
        {"in a stalled download", {Reply::Serve(), Reply::Cut(50000, true)}, "1.9.5.0", ProgramUpdate::Downloading},
        {"waiting for the next check", {Reply::Serve()}, "1.9.4.0", ProgramUpdate::UpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferVersion(c.offered, installer);
        for (const Reply& reply : c.replies)
            server.Script(reply);
        ProgramUpdate::Options options = FastOptions();
        // Both waits are far longer than the 2000 ms allowed for stopping, so a stop that sat one
        // out would fail the test.
        options.idleWaitMs = 5000;
        options.replyTimeoutMs = 5000;
        // Held by pointer so that its destruction can be set off and timed in the middle of the
        // case.
        auto update = std::make_unique<ProgramUpdate>(options);
        StateRecorder recorder(*update);
        update->Start();
        ASSERT_TRUE(recorder.WaitUntilSeen(c.waitFor, test_events::kWait));
        Sleep(300);  // well inside the wait

        const auto start = Clock::now();
        update.reset();
        // Called only after the update is gone: until then the recorder stays subscribed and would
        // catch a notice sent while stopping. Without this call its destructor would use the
        // destroyed update.
        recorder.Forget();
        EXPECT_LT(MillisecondsBetween(start, Clock::now()), 2000);
        // The last state told is still the one waited for, so stopping was not reported as a
        // failed request or download.
        EXPECT_EQ(recorder.States().back(), c.waitFor);
        RemoveInstaller();
    }
}

TEST_F(ProgramUpdateTest, InstallStartsMsiexecOnTheDownloadSignedLikeTheProgram) {
    wchar_t systemFolder[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
    const StringW msiexec = StringW(systemFolder) + L"\\msiexec.exe";
    const StringW installerPath = GetTempFolderPath() + L"Quarvel Tessivo Play.msi";
    const UniqueCertificate publisher = MakeCertificate(L"CN=Quarvel");
    ASSERT_TRUE(publisher);
    auto launcher = std::make_shared<RecordingLauncher>();
    // Creates the empty map first; the entries below are assigned through it.
    launcher->signers.emplace();
    (*launcher->signers)[ProgramPath()] = publisher.get();
    (*launcher->signers)[installerPath.CStr()] = publisher.get();
    OfferVersion("1.9.5.0", ProgramUpdateInstallerBytes(5000));
    ProgramUpdate::Options options = FastOptions();
    options.launcher = launcher;
    ProgramUpdate update(options);
    StateRecorder recorder(update);
    EXPECT_FALSE(update.Install());  // nothing downloaded yet
    EXPECT_TRUE(launcher->checked.empty());

    update.Start();
    ASSERT_TRUE(recorder.WaitUntilSeen(ProgramUpdate::ReadyToInstall, test_events::kWait));
    EXPECT_TRUE(update.Install());
    // The order matters: the program's own signature is read first, then the installer's, each
    // once.
    EXPECT_EQ(launcher->checked, (std::vector<StringW>{ProgramPath().c_str(), installerPath}));
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].application, msiexec);
    // Both paths are quoted because the installer's name contains blanks, and the command line
    // repeats the application as its first argument.
    EXPECT_EQ(launcher->started[0].commandLine, StringW(L"\"") + msiexec + L"\" /i \"" + installerPath + L"\"");
}

TEST(InstallerLauncher, RunsOnlyAnInstallerSignedWithTheProgramsOwnCertificate) {
    using Outcome = InstallerLauncher::Outcome;
    const UniqueCertificate publisher = MakeCertificate(L"CN=Quarvel");
    const UniqueCertificate other = MakeCertificate(L"CN=Someone Else");
    // Same subject as the publisher but a key of its own, so a comparison by name alone would
    // wrongly accept it.
    const UniqueCertificate namesake = MakeCertificate(L"CN=Quarvel");
    ASSERT_TRUE(publisher && other && namesake);
    const std::wstring installer = L"C:\\users\\me\\Temp\\Quarvel Tessivo Play.msi";
    struct Case {
        const char* name;
        const CERT_CONTEXT* programSigner;  // null: not signed
        const CERT_CONTEXT* installerSigner;
        Outcome outcome;
        size_t checks;  // the program's signature first, then the installer's
    };
    const Case cases[] = {
        {"signed with the program's certificate", publisher.get(), publisher.get(), Outcome::kStarted, 2},
        {"signed by another trusted publisher", publisher.get(), other.get(), Outcome::kOtherSigner, 2},
        {"another certificate in the publisher's name", publisher.get(), namesake.get(), Outcome::kOtherSigner, 2},
        {"installer not signed", publisher.get(), nullptr, Outcome::kInstallerNotSigned, 2},
        {"program not signed", nullptr, publisher.get(), Outcome::kProgramNotSigned, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLauncher launcher;
        launcher.signers.emplace();
        (*launcher.signers)[ProgramPath()] = c.programSigner;
        (*launcher.signers)[installer] = c.installerSigner;
        EXPECT_EQ(launcher.Launch(installer.c_str()), c.outcome);
        // When the program itself has no signer there is nothing to compare with, so the installer
        // is not even looked at and the count is 1.
        EXPECT_EQ(launcher.checked.size(), c.checks);
        EXPECT_EQ(launcher.started.size(), c.outcome == Outcome::kStarted ? 1u : 0u);
    }
}

// What Wine's WinVerifyTrust answers for real: an unsigned file (this test program) and a missing
// one are not trusted, so the unsigned program starts no installer whatever the installer is.
TEST(InstallerLauncher, SystemCheckFindsNoSignerOnUnsignedFiles) {
    const StringW program = ProgramPath().c_str();
    for (const StringW& file : {program, StringW(L"C:\\no such folder\\Quarvel Tessivo Play.msi")}) {
        SCOPED_TRACE(Narrow(file));
        const SignatureCheck check = CheckFileSignature(file);
        EXPECT_NE(check.trust, ERROR_SUCCESS);
        EXPECT_FALSE(check.signer);
    }
    // No signers are set, so the real check runs through the overridden method and is still
    // recorded.
    RecordingLauncher launcher;
    EXPECT_EQ(launcher.Launch(program), InstallerLauncher::Outcome::kProgramNotSigned);
    // The program's path is passed as the installer too, so a second check would show up as a
    // second equal entry.
    EXPECT_EQ(launcher.checked, std::vector<StringW>{program});
    EXPECT_TRUE(launcher.started.empty());
}

}  // namespace
