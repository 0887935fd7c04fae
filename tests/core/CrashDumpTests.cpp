#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/CrashDumps.h"
#include "core/Process.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

// Writing a full dump of even a small process takes Wine most of a minute.
constexpr DWORD kChildTimeoutMs = 180000;
// The static control that holds a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring TimeStamp(const SYSTEMTIME& t) {
    wchar_t text[32];
    swprintf(text, 32, L"%04d%02d%02d-%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

std::wstring Now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TimeStamp(now);
}

// A temporary folder of its own for one crashing child, which sees it as its TMP and TEMP.
class CrashFixture {
public:
    CrashFixture() : temp_(L"crash-test") {}

    bool Start(ChildProcess& child, const std::wstring& arguments) {
        before_ = Now();
        return child.Start(L"crasher.exe", arguments, temp_.TempEnvironment());
    }

    int Finish(ChildProcess& child) {
        int code = child.Wait(kChildTimeoutMs);
        after_ = Now();
        return code;
    }

    int Run(const std::wstring& arguments) {
        ChildProcess child;
        return Start(child, arguments) ? Finish(child) : -2;
    }

    std::wstring DumpFolder() const { return temp_.Path().wstring() + L"\\" + kCrashDumpFolder; }

    std::vector<std::wstring> Dumps() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((DumpFolder() + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The two dumps of one crash of processId: their names, and that each holds a dump. Gives the
    // id of the crashing thread from the names.
    void ExpectDumpsOf(DWORD processId, std::wstring& threadId) const {
        std::vector<std::wstring> names = Dumps();
        ASSERT_EQ(names.size(), 2u);
        std::wregex pattern(L"1\\.9\\.4\\.0-(\\d{8}-\\d{6})-(\\d+)-(\\d+)(-mini)?\\.dmp");
        std::wsmatch mini, full;  // "-mini.dmp" sorts before ".dmp"
        ASSERT_TRUE(std::regex_match(names[0], mini, pattern)) << names[0].c_str();
        ASSERT_TRUE(std::regex_match(names[1], full, pattern)) << names[1].c_str();
        EXPECT_TRUE(mini[4].matched);
        EXPECT_FALSE(full[4].matched);
        EXPECT_EQ(full[1].str(), mini[1].str());
        EXPECT_GE(full[1].str(), before_);
        EXPECT_LE(full[1].str(), after_);
        EXPECT_EQ(full[2].str(), std::to_wstring(processId));
        EXPECT_EQ(mini[2].str(), std::to_wstring(processId));
        EXPECT_EQ(full[3].str(), mini[3].str());
        threadId = full[3].str();
        for (const auto& name : names) {
            char signature[4] = {};
            if (FILE* file = _wfopen((DumpFolder() + L"\\" + name).c_str(), L"rb")) {
                fread(signature, 1, sizeof(signature), file);
                fclose(file);
            }
            EXPECT_EQ(std::string(signature, 4), "MDMP") << name.c_str();
        }
    }

private:
    TempFolder temp_;
    std::wstring before_;
    std::wstring after_;
};

// The error message box that a child shows, or null.
HWND FindMessageBoxOf(DWORD processId) {
    return FindProcessWindow(processId, [](HWND window) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        return wcscmp(className, L"#32770") == 0 && IsWindowVisible(window);
    });
}

}  // namespace

TEST(CrashDumps, DumpPathsNameTimeProcessAndThread) {
    SYSTEMTIME crash{};
    crash.wYear = 2016;
    crash.wMonth = 1;
    crash.wDay = 5;
    crash.wHour = 14;
    crash.wMinute = 3;
    crash.wSecond = 9;
    const struct {
        CrashDumpKind kind;
        const wchar_t* path;
    } cases[] = {
        {CrashDumpKind::kMini, L"C:\\Temp\\Quarvel-Tessivo\\1.9.4.0-20160105-140309-1234-5678-mini.dmp"},
        {CrashDumpKind::kFull, L"C:\\Temp\\Quarvel-Tessivo\\1.9.4.0-20160105-140309-1234-5678.dmp"},
    };
    for (const auto& c : cases) {
        wchar_t path[MAX_PATH];
        FormatCrashDumpPath(path, L"C:\\Temp\\", crash, 1234, 5678, c.kind);
        EXPECT_STREQ(path, c.path);
    }

    // A path longer than MAX_PATH is cut, never written past the buffer.
    std::wstring deep = L"C:\\" + std::wstring(300, L'x') + L"\\";
    wchar_t path[MAX_PATH];
    FormatCrashDumpPath(path, deep.c_str(), crash, 1, 2, CrashDumpKind::kFull);
    EXPECT_EQ(wcslen(path), MAX_PATH - 1u);
}

TEST(CrashDumps, CrashWritesTwoDumps) {
    // A hardware fault, and a C++ exception that no handler catches (std::terminate), run side by
    // side: each full dump takes long under Wine.
    const wchar_t* modes[] = {L"access-violation", L"cpp-exception"};
    CrashFixture fixtures[2];
    ChildProcess children[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(fixtures[i].Start(children[i], modes[i]));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << modes[i]);
        int code = fixtures[i].Finish(children[i]);
        EXPECT_NE(code, -1) << "the crashed process did not end";
        EXPECT_NE(code, 0) << "the process did not crash";
        std::wstring crashingThread;
        fixtures[i].ExpectDumpsOf(children[i].ProcessId(), crashingThread);
        EXPECT_EQ(crashingThread, std::to_wstring(children[i].MainThreadId()));
    }
}

// After shutdown has switched dumps off, a crash writes nothing and still ends the process.
TEST(CrashDumps, SwitchedOffCrashWritesNothingAndEnds) {
    const struct {
        const wchar_t* mode;
        DWORD code;
    } cases[] = {
        {L"access-violation", EXCEPTION_ACCESS_VIOLATION},
        {L"cpp-exception", kUncaughtCppException},
        {L"noexcept-exception", kUncaughtCppException},
        // The clean-up waits for the crashing thread: it is given up, and the process still ends.
        {L"thread-crash-cleanup-waits", EXCEPTION_ACCESS_VIOLATION},
    };
    for (const auto& c : cases) {
        CrashFixture fixture;
        EXPECT_EQ(static_cast<DWORD>(fixture.Run(std::wstring(c.mode) + L" --no-dumps")), c.code) << c.mode;
        EXPECT_TRUE(fixture.Dumps().empty()) << c.mode;
    }
}

TEST(CrashDumps, MessageBoxShowsEvenWithoutDumps) {
    CrashFixture fixture;
    ChildProcess child;
    ASSERT_TRUE(fixture.Start(child, L"access-violation --no-dumps --message"));
    HWND box = nullptr;
    for (int i = 0; i < 300 && !box; ++i) {
        if (WaitForSingleObject(child.Handle(), 100) == WAIT_OBJECT_0)
            break;
        box = FindMessageBoxOf(child.ProcessId());
    }
    ASSERT_NE(box, nullptr) << "no message box";
    wchar_t caption[64] = {};
    GetWindowTextW(box, caption, 64);
    // Strings 1008 and 1007 of the English library.
    EXPECT_STREQ(caption, L"Tessivo has stopped");
    wchar_t text[256] = {};
    GetDlgItemTextW(box, kMessageBoxTextId, text, 256);
    EXPECT_STREQ(text, L"Sorry, Tessivo has stopped because of an unexpected error. Please start Tessivo again.");
    // The process waits for the user before it ends.
    EXPECT_EQ(child.Wait(200), -1);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(static_cast<DWORD>(child.Wait(kChildTimeoutMs)), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_TRUE(fixture.Dumps().empty());
}

// Many users cannot press the box's button: past its time limit the box goes and the process ends.
TEST(CrashDumps, MessageBoxEndsByItself) {
    CrashFixture fixture;
    ChildProcess child;
    ASSERT_TRUE(fixture.Start(child, L"access-violation --no-dumps --short-message"));
    HWND box = nullptr;
    for (int i = 0; i < 300 && !box; ++i) {
        if (WaitForSingleObject(child.Handle(), 100) == WAIT_OBJECT_0)
            break;
        box = FindMessageBoxOf(child.ProcessId());
    }
    EXPECT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(static_cast<DWORD>(child.Wait(kChildTimeoutMs)), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}
