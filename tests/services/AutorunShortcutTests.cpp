/*
 * Checks that switching autorun on saves a Tessivo.lnk in a folder, that switching it off leaves
 * none, and that the query between the two agrees with the disk. Most tests pass in a temporary
 * folder; the last one goes through the calls that use the user's real Startup folder. The link is
 * judged from outside, either read back through the shell's COM objects or opened so that the
 * program it starts reports its current folder. The fixture keeps COM initialised on the test's
 * thread, which reading a link depends on.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/ModuleFiles.h"
#include "core/Paths.h"
#include "services/AutorunShortcut.h"
#include "support/ChildProcess.h"
#include "support/Events.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;

constexpr wchar_t kDescription[] =
    L"Quarvel Tessivo autorun link.\nYou can manage autorun in Quarvel Tessivo settings.";

// What a saved link holds.
struct LinkContents {
    std::wstring target;
    std::wstring workingDirectory;
    std::wstring description;
    std::wstring arguments;
};

// The same COM object is seen through two interfaces: IPersistFile loads the file, IShellLinkW
// then gives its fields. The calling thread must have COM initialised. On false, contents may be
// partly filled.
bool ReadLink(const fs::path& path, LinkContents& contents) {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return false;
    // One buffer serves all four fields, so each is copied out before the next call overwrites it.
    wchar_t text[1024];
    if (FAILED(link->GetPath(text, 1024, nullptr, SLGP_RAWPATH)))
        return false;
    contents.target = text;
    if (FAILED(link->GetWorkingDirectory(text, 1024)))
        return false;
    contents.workingDirectory = text;
    if (FAILED(link->GetDescription(text, 1024)))
        return false;
    contents.description = text;
    if (FAILED(link->GetArguments(text, 1024)))
        return false;
    contents.arguments = text;
    return true;
}

// Ignores case as Windows paths do, but compares text only: a trailing backslash on one side makes
// the paths differ.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

class AutorunShortcutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_)); }
    void TearDown() override {
        // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    StringW Folder() const { return StringW(folder_.Path().c_str()); }
    fs::path LinkFile() const { return folder_.Path() / L"Tessivo.lnk"; }

    // Runs when the fixture object is built, before SetUp checks it; gtest builds a new object for
    // each test.
    HRESULT com_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    TempFolder folder_{L"autorun"};
};

TEST_F(AutorunShortcutTest, LinkIsCreatedToTheProgramAndRemoved) {
    EXPECT_FALSE(AutorunShortcut::IsEnabledIn(Folder()));
    ASSERT_TRUE(AutorunShortcut::SetEnabledIn(Folder(), true));
    EXPECT_TRUE(AutorunShortcut::IsEnabledIn(Folder()));

    LinkContents link;
    ASSERT_TRUE(ReadLink(LinkFile(), link));
    EXPECT_TRUE(SamePath(link.target, ProgramPath())) << link.target;
    EXPECT_TRUE(SamePath(link.workingDirectory, ProgramFolder())) << link.workingDirectory;
    EXPECT_EQ(link.description, kDescription);
    EXPECT_EQ(link.arguments, L"");

    ASSERT_TRUE(AutorunShortcut::SetEnabledIn(Folder(), false));
    EXPECT_FALSE(AutorunShortcut::IsEnabledIn(Folder()));
    EXPECT_FALSE(fs::exists(LinkFile()));
    // True means that no link remains, not that one was deleted.
    EXPECT_TRUE(AutorunShortcut::SetEnabledIn(Folder(), false));  // nothing left to remove
}

TEST_F(AutorunShortcutTest, ExistingFileOfTheLinkNameIsOverwritten) {
    // The unnamed stream closes the file at the end of this statement, before the link is saved
    // over it.
    std::ofstream(LinkFile(), std::ios::binary) << "not a link";
    ASSERT_TRUE(AutorunShortcut::SetEnabledIn(Folder(), true));
    LinkContents link;
    ASSERT_TRUE(ReadLink(LinkFile(), link));
    EXPECT_TRUE(SamePath(link.target, ProgramPath()));
}

TEST_F(AutorunShortcutTest, FolderNamedLikeTheLinkIsNoLink) {
    // A directory takes the link's name, so a check for mere existence would wrongly report
    // autorun as enabled.
    fs::create_directory(LinkFile());
    EXPECT_FALSE(AutorunShortcut::IsEnabledIn(Folder()));
    EXPECT_FALSE(AutorunShortcut::SetEnabledIn(Folder(), true));
    EXPECT_TRUE(AutorunShortcut::SetEnabledIn(Folder(), false));  // there is no link
    EXPECT_TRUE(fs::is_directory(LinkFile()));
}

TEST_F(AutorunShortcutTest, WithoutAStartupFolderThereIsNoLink) {
    struct Case {
        const char* what;
        StringW folder;
        bool removed;  // removing a link from where none can be is fine, unless the folder is unknown
    };
    // The two cases differ only in what switching off returns: true for a folder that is named but
    // missing, false for the unknown one.
    const Case cases[] = {
        {"unknown folder", StringW(), false},
        {"missing folder", StringW((folder_.Path() / L"missing").c_str()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(AutorunShortcut::IsEnabledIn(c.folder));
        EXPECT_FALSE(AutorunShortcut::SetEnabledIn(c.folder, true));
        EXPECT_EQ(AutorunShortcut::SetEnabledIn(c.folder, false), c.removed);
    }
}

// Restores the process's current folder at the end of a test.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
    ~ScopedCurrentFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// Opens the link as the shell opens the Startup folder's links: from a single-threaded apartment
// (Wine cannot follow a link from a multithreaded one).
bool OpenAsTheShellDoes(const fs::path& link) {
    bool opened = false;
    // The test's thread is already in the multithreaded apartment and cannot change, so a new
    // thread enters its own. Joining it keeps the captured references valid and makes the result
    // ready to read.
    std::thread shell([&] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SHELLEXECUTEINFOW start{sizeof start};
        // A failure comes back as false instead of an error box that would block the test.
        start.fMask = SEE_MASK_FLAG_NO_UI;
        start.lpFile = link.c_str();
        start.nShow = SW_HIDE;
        opened = ShellExecuteExW(&start) != FALSE;
        if (SUCCEEDED(com))
            CoUninitialize();
    });
    shell.join();
    return opened;
}

TEST_F(AutorunShortcutTest, LinkStartsTheProgramInItsOwnFolder) {
    ChildProcess maker;
    // Another process makes the link, and its exit is awaited so that the link is there before it
    // is opened.
    ASSERT_TRUE(maker.Start(L"autorun_target.exe", L"make \"" + folder_.Path().wstring() + L"\""));
    ASSERT_EQ(maker.Wait(test_events::kWait), 0);

    // Started from elsewhere; the program reports where it runs.
    const fs::path report = folder_.Path() / L"report.txt";
    // Set in this process so that the program started through the link inherits it, and cleared
    // again after the opening.
    ASSERT_TRUE(SetEnvironmentVariableW(L"TESSIVO_AUTORUN_REPORT", report.c_str()));
    {
        // A program that merely inherited this current folder would report the wrong one. The old
        // folder is restored before the temporary folder is removed.
        ScopedCurrentFolder elsewhere(folder_.Path());
        EXPECT_TRUE(OpenAsTheShellDoes(LinkFile()));
    }
    SetEnvironmentVariableW(L"TESSIVO_AUTORUN_REPORT", nullptr);
    // The shell gives no handle of a process started through a link: wait for its report.
    std::string bytes;
    for (ULONGLONG deadline = GetTickCount64() + test_events::kWait;
         (bytes = ReadFileBytes(report)).empty() && GetTickCount64() < deadline;)
        Sleep(50);
    // The report is raw UTF-16, so 40 bytes make 20 characters. If none came, the text is empty
    // and the comparison below fails.
    const std::wstring folder(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // The current folder has no trailing backslash, the program folder has one.
    EXPECT_TRUE(SamePath(folder + L"\\", TestProgramFolder())) << folder;
}

// The user's own Startup folder, left as it was found. Skipped when a link is there already.
TEST_F(AutorunShortcutTest, RealStartupFolderRoundTrip) {
    const StringW startup = GetKnownFolderPath(FOLDERID_Startup);
    ASSERT_NE(startup.length, 0u);
    // This check must precede the remover: skipping returns before the remover exists, so a link
    // the user already had is not deleted.
    if (AutorunShortcut::IsEnabled())
        GTEST_SKIP() << "an autorun link exists already and is not touched";
    // Removes the link even when a failed ASSERT leaves the test early.
    struct Remover {
        ~Remover() { AutorunShortcut::SetEnabled(false); }
    } remover;

    ASSERT_TRUE(AutorunShortcut::SetEnabled(true));
    EXPECT_TRUE(AutorunShortcut::IsEnabled());
    EXPECT_TRUE(fs::is_regular_file(fs::path(startup.CStr()) / L"Tessivo.lnk"));
    EXPECT_TRUE(AutorunShortcut::SetEnabled(false));
    EXPECT_FALSE(AutorunShortcut::IsEnabled());
}

}  // namespace
