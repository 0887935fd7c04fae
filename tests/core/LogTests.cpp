// The log, end to end: a child process (log_writer.exe) logs with TMP and TEMP pointed at a
// folder of the test's own, and the test reads the files it leaves there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

fs::path LogFolder(const TempFolder& temp) {
    return temp.Path() / L"Quarvel-Vantro-Logs";
}

struct LogRun {
    // Stays -1 when the child could not be started, so the ASSERT_EQ on exitCode that follows each
    // run stops the test before it reads files that were never written.
    int exitCode = -1;
    DWORD threadId = 0;
};

// Runs log_writer.exe with the temporary folder set to folder; arguments are pairs of level
// and text, each text quoted.
LogRun RunLogWriter(const TempFolder& folder, const std::vector<std::pair<int, std::wstring>>& entries) {
    // One command line for all entries: {4, "hello"} becomes 4 "hello" with a space after it. The
    // text goes in as it is, without escaping, so an entry must not hold a double quote.
    std::wstring arguments;
    for (const auto& [level, text] : entries)
        arguments += std::to_wstring(level) + L" \"" + text + L"\" ";
    ChildProcess child;
    LogRun run;
    if (!child.Start(L"log_writer.exe", arguments, folder.TempEnvironment()))
        return run;
    run.threadId = child.MainThreadId();
    run.exitCode = child.Wait(30000);
    return run;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps the bytes exact. In text mode the \n of "run 1\r\n" would be written as
    // \r\n, giving \r\r\n, and the comparisons in the tests would be off.
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// File name -> contents of every file directly in folder; directories are listed with "<dir>".
std::map<std::wstring, std::string> FolderContents(const fs::path& folder) {
    // Looking up a missing name with [] adds it with empty contents, so a test that wants a name
    // to be absent has to ask with count().
    std::map<std::wstring, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().wstring()] = entry.is_directory() ? "<dir>" : ReadFileBytes(entry.path());
    return contents;
}

// Only \r\n ends a line; a lone \n stays inside it. A tail without a line end is marked, so
// "a\r\nb" gives "a" and "b<no line end>", and a comparison with the plain text then fails. Empty
// input gives no lines.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size())
        lines.push_back(bytes.substr(start) + "<no line end>");
    return lines;
}

// The text of a log line after its stamp; fails the test when the stamp is malformed or names
// another level or thread.
std::string TextAfterStamp(const std::string& line, const char* levelName, DWORD threadId) {
    // Static, so the pattern is compiled once for all lines. It takes in the tab after the thread
    // id, which makes the match's suffix exactly the logged text.
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[(\w+)\]\[(\d+)\]\t)");
    std::smatch match;
    if (!std::regex_search(line, match, stamp)) {
        ADD_FAILURE() << "no stamp: " << line;
        return {};
    }
    EXPECT_EQ(match[1].str(), levelName) << line;
    EXPECT_EQ(match[2].str(), std::to_string(threadId)) << line;
    return match.suffix().str();
}

FILETIME ToFileTime(const SYSTEMTIME& time) {
    FILETIME fileTime{};
    SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

TEST(LogFiles, FreshTemporaryFolderGetsOnlyTheFirstFile) {
    TempFolder temp(L"tessivo-log");
    LogRun run = RunLogWriter(temp, {{4, L"hello"}});
    ASSERT_EQ(run.exitCode, 0);

    auto files = FolderContents(LogFolder(temp));
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files.begin()->first, L"vantro__log-01.txt");
    std::vector<std::string> lines = SplitLines(files.begin()->second);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextAfterStamp(lines[0], "Info", run.threadId), "hello");
}

// Twelve numbered files exist before the run, plus number 15 beyond a gap. The new run takes 01,
// the former 01 to 11 move up to 02 to 12, and the former 12 and 15 are deleted.
TEST(LogFiles, RotationKeepsElevenEarlierRunsAndLeavesOtherNamesAlone) {
    TempFolder temp(L"tessivo-log");
    fs::create_directories(LogFolder(temp));
    auto logName = [](int run) {
        wchar_t name[32];
        swprintf(name, std::size(name), L"vantro__log-%02d.txt", run);
        return std::wstring(name);
    };
    for (int run = 1; run <= 12; ++run)
        WriteBytes(LogFolder(temp) / logName(run), "run " + std::to_string(run) + "\r\n");
    WriteBytes(LogFolder(temp) / L"vantro__log-15.txt", "run 15\r\n");
    // Names that do not follow the pattern, several of them with digits where a run number
    // would be: rotation must neither move nor delete them.
    // clang-format off
    const std::map<std::wstring, std::string> strangers = {
        {L"vantro__log-03.txt.bak", "copy of 03"}, {L"backup_copy-05.txt", "not a log"},
        {L"x.txt", "short"},                       {L"vantro__log-1.txt", "one digit"},
        {L"vantro__log-ab.txt", "letters"},        {L"vantro__log-00.txt", "run zero"},
        {L"vantro__log-07", "no suffix"},
    };
    // clang-format on
    for (const auto& [name, bytes] : strangers)
        WriteBytes(LogFolder(temp) / name, bytes);
    fs::create_directory(LogFolder(temp) / L"vantro__log-20.txt");  // a folder is not a log file

    LogRun run = RunLogWriter(temp, {{4, L"new run"}});
    ASSERT_EQ(run.exitCode, 0);

    auto files = FolderContents(LogFolder(temp));
    std::vector<std::string> lines = SplitLines(files[L"vantro__log-01.txt"]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextAfterStamp(lines[0], "Info", run.threadId), "new run");
    for (int number = 2; number <= 12; ++number)
        EXPECT_EQ(files[logName(number)], "run " + std::to_string(number - 1) + "\r\n") << "file " << number;
    EXPECT_EQ(files.count(L"vantro__log-15.txt"), 0u);
    for (const auto& [name, bytes] : strangers)
        EXPECT_EQ(files[name], bytes) << name;
    EXPECT_EQ(files[L"vantro__log-20.txt"], "<dir>");
    // 12 logs, 7 strangers and the one folder make 20, so a leftover under an unexpected name is
    // noticed too.
    EXPECT_EQ(files.size(), 12 + strangers.size() + 1);
}

TEST(LogLines, EveryEntryCarriesDateTimeLevelAndThread) {
    TempFolder temp(L"tessivo-log");
    const char* const levelNames[] = {"Finest", "Finer", "Fine", "Config", "Info", "Warning", "Severe"};
    std::vector<std::pair<int, std::wstring>> entries;
    for (int level = 0; level <= 6; ++level)
        entries.emplace_back(level, L"level " + std::to_wstring(level));

    SYSTEMTIME before, after;
    GetLocalTime(&before);
    // Without this, an entry stamped 10:00:05 in a run begun at 10:00:05.700 would seem older than
    // the start. The end time keeps its milliseconds, since a stamp cut to whole seconds cannot
    // pass it.
    before.wMilliseconds = 0;  // the stamp has whole seconds
    LogRun run = RunLogWriter(temp, entries);
    GetLocalTime(&after);
    ASSERT_EQ(run.exitCode, 0);

    std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFolder(temp) / L"vantro__log-01.txt"));
    ASSERT_EQ(lines.size(), 7u);
    for (int level = 0; level <= 6; ++level) {
        EXPECT_EQ(TextAfterStamp(lines[level], levelNames[level], run.threadId), "level " + std::to_string(level));

        // Local time, month and day from 1, two-digit fields zero-padded.
        SYSTEMTIME stamped{};
        // %2hu also accepts a single digit, so this parse does not prove the zero padding.
        // Printing the values back with %02u and comparing the start of the line does.
        ASSERT_EQ(sscanf(lines[level].c_str(), "[%4hu-%2hu-%2hu %2hu:%2hu:%2hu]", &stamped.wYear, &stamped.wMonth,
                         &stamped.wDay, &stamped.wHour, &stamped.wMinute, &stamped.wSecond),
                  6);
        FILETIME stampTime = ToFileTime(stamped), beforeTime = ToFileTime(before), afterTime = ToFileTime(after);
        EXPECT_GE(CompareFileTime(&stampTime, &beforeTime), 0) << lines[level];
        EXPECT_LE(CompareFileTime(&stampTime, &afterTime), 0) << lines[level];
        char padded[32];
        snprintf(padded, sizeof(padded), "[%04u-%02u-%02u %02u:%02u:%02u]", stamped.wYear, stamped.wMonth, stamped.wDay,
                 stamped.wHour, stamped.wMinute, stamped.wSecond);
        EXPECT_EQ(lines[level].rfind(padded, 0), 0u) << lines[level];
    }
}

TEST(LogLines, TextIsWrittenOneBytePerCharacterAndNothingStopsLaterLines) {
    TempFolder temp(L"tessivo-log");
    // Four entries give five lines, because the \n inside the third one is written as a line end.
    LogRun run = RunLogWriter(temp, {
                                        {4, L"caf\u00e9 \u00ff"},
                                        {5, L"euro \u20ac omega \u03a9"},
                                        {4, L"first line\nsecond line"},
                                        {6, L"after"},
                                    });
    ASSERT_EQ(run.exitCode, 0);

    std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFolder(temp) / L"vantro__log-01.txt"));
    ASSERT_EQ(lines.size(), 5u);
    // Characters up to U+00FF become the byte of the same value: U+00E9 is written as E9 and
    // U+00FF as FF.
    EXPECT_EQ(TextAfterStamp(lines[0], "Info", run.threadId), "caf\xe9 \xff");
    // Characters above U+00FF become x and their hexadecimal code without leading zeros, so U+03A9
    // gives x3a9 and not x03a9.
    EXPECT_EQ(TextAfterStamp(lines[1], "Warning", run.threadId), "euro x20ac omega x3a9");
    EXPECT_EQ(TextAfterStamp(lines[2], "Info", run.threadId), "first line");
    EXPECT_EQ(lines[3], "second line");  // continues the entry without a stamp
    EXPECT_EQ(TextAfterStamp(lines[4], "Severe", run.threadId), "after");
}

TEST(LogFiles, TemporaryFolderNameOutsideTheAnsiCodePage) {
    // Cyrillic and Greek letters in one name: code page 1251 has no Greek omega and 1253 no
    // Cyrillic, so a path narrowed to either on its way to the file would lose letters and the log
    // would not be found here.
    TempFolder temp(L"tessivo-\u0416\u0443\u0440\u043d\u0430\u043b-\u03a9");
    LogRun run = RunLogWriter(temp, {{4, L"kept"}});
    ASSERT_EQ(run.exitCode, 0);

    std::vector<std::string> lines = SplitLines(ReadFileBytes(LogFolder(temp) / L"vantro__log-01.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextAfterStamp(lines[0], "Info", run.threadId), "kept");
}

// Whatever reaches the log, one run's file stays within its limit: the entry that would pass it
// is replaced by one closing line, and nothing follows. What the file held before counts.
TEST(LogFiles, OneRunWritesNoMoreThanItsLimit) {
    constexpr uint64_t kLimit = 4096;
    const std::string closing =
        "Log: this file has reached its limit of 4096 bytes; the rest of this run is not logged.";
    // An entry line takes about 80 bytes, so a fresh file holds some 40 to 50 of them. With 3800
    // bytes held, 296 are left, yet the first entry is already expected to give way to the closing
    // line. With 4090 held, 6 are left and nothing at all is written.
    const struct {
        const char* name;
        size_t heldBefore;
        size_t fewestKept;  // entries of about 80 bytes before the closing line
        size_t mostKept;
    } cases[] = {{"fresh file", 0, 40, 50}, {"file nearly full before", 3800, 0, 0}, {"file full before", 4090, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp(L"tessivo-log");
        const fs::path path = temp.Path() / L"capped.txt";
        // The filler stands for earlier content that counts towards the limit. The logger has to
        // append to it, since the reading below skips exactly heldBefore bytes.
        WriteBytes(path, std::string(c.heldBefore, '#'));
        {
            logger log(path.wstring(), kLimit);
            for (int i = 0; i < 200; ++i)
                log.Log(logger::Info, L"entry " + std::to_wstring(1000 + i) + L" " + std::wstring(36, L'x'));
        }
        const std::string bytes = ReadFileBytes(path);
        EXPECT_LE(bytes.size(), kLimit);
        std::vector<std::string> lines = SplitLines(bytes.substr(c.heldBefore));
        const bool closed = !lines.empty() && lines.back().find(closing) != std::string::npos;
        if (closed) {
            EXPECT_EQ(TextAfterStamp(lines.back(), "Warning", GetCurrentThreadId()), closing);
            // Taken off so that what remains should be plain entries, which are then counted and
            // checked for consecutive numbers from 1000 on.
            lines.pop_back();
        }
        // 200 bytes is ample for the closing line with its stamp: 3800 + 200 is below 4096, so the
        // line is expected, while 4090 + 200 is not and the file stays as it was.
        EXPECT_EQ(closed, c.heldBefore + 200 < kLimit) << "a closing line when it fits";
        EXPECT_GE(lines.size(), c.fewestKept);
        EXPECT_LE(lines.size(), c.mostKept);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(TextAfterStamp(lines[i], "Info", GetCurrentThreadId()),
                      "entry " + std::to_string(1000 + i) + " " + std::string(36, 'x'));
    }
}

// The failure form: component, step, code and the system's text without its line break and full
// stop; codes the system has no text for show the code alone.
struct FailureTextCase {
    const char* name;
    std::wstring text;
    const wchar_t* pattern;
};

class FailureText : public testing::TestWithParam<FailureTextCase> {};

TEST_P(FailureText, HasTheOneForm) {
    const std::wstring& text = GetParam().text;
    EXPECT_TRUE(std::regex_match(text, std::wregex(GetParam().pattern))) << std::string(text.begin(), text.end());
}

// Win32 codes are shown in decimal, 0x2BADF00D as 732819469, and HRESULTs as eight upper-case
// hexadecimal digits. The patterns do not fix the system's wording; [^.\s] before the closing
// bracket merely rules out a full stop or white space at its end.
INSTANTIATE_TEST_SUITE_P(
    LogFailures, FailureText,
    testing::Values(
        FailureTextCase{"Win32WithSystemText", Win32FailureText(L"Hook pipe", L"CreateNamedPipeW", ERROR_ACCESS_DENIED),
                        LR"(Hook pipe: CreateNamedPipeW failed \(error 5: [^\r\n]*[^.\s]\))"},
        FailureTextCase{"Win32WithoutSystemText", Win32FailureText(L"Root window", L"SetTimer", 0x2BADF00D),
                        LR"(Root window: SetTimer failed \(error 732819469\))"},
        FailureTextCase{"HresultWithSystemText", HresultFailureText(L"Graphics", L"EndDraw", E_OUTOFMEMORY),
                        LR"(Graphics: EndDraw failed \(HRESULT 0x8007000E: [^\r\n]*[^.\s]\))"},
        FailureTextCase{"HresultWithoutSystemText",
                        HresultFailureText(L"Autorun link", L"saving the link", static_cast<HRESULT>(0xA0BADF00)),
                        LR"(Autorun link: saving the link failed \(HRESULT 0xA0BADF00\))"}),
    [](const testing::TestParamInfo<FailureTextCase>& info) { return std::string(info.param.name); });

}  // namespace
