#include "core/Log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cwctype>

#include "core/Paths.h"

namespace {

constexpr wchar_t kLogFolderName[] = L"Quarvel-Vantro-Logs";
constexpr wchar_t kLogFilePrefix[] = L"vantro__log-";
constexpr wchar_t kLogFileSuffix[] = L".txt";
constexpr size_t kPrefixLength = std::size(kLogFilePrefix) - 1;
constexpr size_t kLogFileNameLength = kPrefixLength + 2 + std::size(kLogFileSuffix) - 1;
constexpr int kKeptRuns = 12;
constexpr std::array<const char*, 7> kLevelNames = {"Finest", "Finer", "Fine", "Config", "Info", "Warning", "Severe"};
// Room kept below the limit for the closing line.
constexpr uint64_t kClosingLineBytes = 256;
// What start-up may log before it knows whether it runs: a few lines in practice.
constexpr size_t kMaxHeldBytes = 64 * 1024;

// Set by HoldLogEntries for the process-wide log created after it.
std::atomic<bool> holdNextLog{false};

std::wstring LogFileName(int runNumber) {
    wchar_t name[32];
    swprintf(name, std::size(name), L"vantro__log-%02d.txt", runNumber);
    return name;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The run number of a name "vantro__log-NN.txt", or 0 for every other name (left alone).
int LogFileNumber(const wchar_t* name) {
    if (wcslen(name) != kLogFileNameLength || _wcsnicmp(name, kLogFilePrefix, kPrefixLength) != 0)
        return 0;
    const wchar_t* digits = name + kPrefixLength;
    if (!IsDigit(digits[0]) || !IsDigit(digits[1]) || _wcsicmp(digits + 2, kLogFileSuffix) != 0)
        return 0;
    return (digits[0] - L'0') * 10 + (digits[1] - L'0');
}

// Deletes the files of run 12 and above and renames 11 ... 1 to 12 ... 2, so the new run starts
// a fresh 01. Failures (a file in use) are ignored: the log never stops the program.
void RotateLogFiles(const std::wstring& folder) {
    std::array<std::wstring, kKeptRuns> runFiles;  // index n: path of run n, for 1 <= n < 12
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find)
        return;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        OutputDebugStringW((std::wstring(entry.cFileName) + L"\n").c_str());
        int runNumber = LogFileNumber(entry.cFileName);
        std::wstring path = folder + L"\\" + entry.cFileName;
        if (runNumber >= kKeptRuns)
            DeleteFileW(path.c_str());
        else if (runNumber > 0)
            runFiles[runNumber] = path;
    } while (FindNextFileW(find.Get(), &entry));

    for (int runNumber = kKeptRuns - 1; runNumber >= 1; --runNumber) {
        if (!runFiles[runNumber].empty())
            MoveFileW(runFiles[runNumber].c_str(), (folder + L"\\" + LogFileName(runNumber + 1)).c_str());
    }
}

// Creates the log folder, rotates it and gives the path of this run's file; empty when the
// temporary folder is unknown.
std::wstring PrepareLogFile() {
    StringW tempFolder = GetTempFolderPath();
    if (tempFolder.length == 0)
        return {};
    std::wstring folder = std::wstring(tempFolder.CStr()) + kLogFolderName;
    CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it exists
    RotateLogFiles(folder);
    return folder + L"\\" + LogFileName(1);
}

// The stamp "[yyyy-mm-dd hh:mm:ss][Level][thread]" and a tab.
std::string FormatStamp(const SYSTEMTIME& time, int level, DWORD threadId) {
    char levelNumber[16];
    const char* levelName = levelNumber;
    if (level >= 0 && level < static_cast<int>(kLevelNames.size()))
        levelName = kLevelNames[level];
    else
        snprintf(levelNumber, sizeof(levelNumber), "%d", level);
    char stamp[96];
    snprintf(stamp, sizeof(stamp), "[%04u-%02u-%02u %02u:%02u:%02u][%s][%lu]\t", time.wYear, time.wMonth, time.wDay,
             time.wHour, time.wMinute, time.wSecond, levelName, static_cast<unsigned long>(threadId));
    return stamp;
}

// One byte per character up to 255; CRLF line ends as a text editor expects.
void AppendNarrowed(std::string& out, const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\n' && (i == 0 || text[i - 1] != L'\r')) {
            out += "\r\n";
        } else if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "x%x", static_cast<unsigned>(c));
            out += escaped;
        }
    }
}

// ": <system text>" for a Win32 error or HRESULT, without the line break and final full stop the
// system adds; empty when the system has no text for the code.
std::wstring SystemTextSuffix(DWORD code) {
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  static_cast<DWORD>(std::size(text)), nullptr);
    while (length > 0 && (iswspace(text[length - 1]) || text[length - 1] == L'.'))
        --length;
    if (length == 0)
        return {};
    return L": " + std::wstring(text, length);
}

std::wstring FailureText(const wchar_t* where, const wchar_t* what, const wchar_t* code, DWORD systemCode) {
    return std::wstring(where) + L": " + what + L" failed (" + code + SystemTextSuffix(systemCode) + L")";
}

}  // namespace

logger::logger() {
    if (holdNextLog.load())
        state_ = State::Held;
    else
        Open(PrepareLogFile());
}

logger::logger(const std::wstring& filePath, uint64_t maxFileBytes) : maxFileBytes_(maxFileBytes) {
    Open(filePath);
}

void logger::Open(const std::wstring& filePath) {
    if (filePath.empty())
        return;
    file_.Reset(CreateFileW(filePath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (file_ && GetFileSizeEx(file_.Get(), &size))
        written_ = static_cast<uint64_t>(size.QuadPart);
}

void logger::Log(int level, const std::wstring& text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string entry = FormatStamp(now, level, GetCurrentThreadId());
    AppendNarrowed(entry, text);
    entry += "\r\n";

    ScopedLock lock(lineLock_);
    if (state_ == State::Held) {
        if (held_.size() + entry.size() <= kMaxHeldBytes)
            held_ += entry;
        return;
    }
    Write(entry, now);
}

void logger::Write(const std::string& entry, const SYSTEMTIME& now) {
    if (!file_ || full_)
        return;
    const std::string* bytes = &entry;
    std::string closing;
    if (written_ + entry.size() + kClosingLineBytes > maxFileBytes_) {
        full_ = true;
        closing = FormatStamp(now, Warning, GetCurrentThreadId()) + "Log: this file has reached its limit of " +
                  std::to_string(maxFileBytes_) + " bytes; the rest of this run is not logged.\r\n";
        if (written_ + closing.size() > maxFileBytes_)
            return;  // a file that was nearly full before this run
        bytes = &closing;
    }
    // Unbuffered: each entry is on disk before Log returns, and a crash loses nothing.
    DWORD count = 0;
    WriteFile(file_.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &count, nullptr);
    written_ += count;
}

void logger::StartHeldFile() {
    ScopedLock lock(lineLock_);
    if (state_ != State::Held)
        return;
    state_ = State::Writing;
    Open(PrepareLogFile());
    if (file_ && !held_.empty()) {
        DWORD count = 0;
        WriteFile(file_.Get(), held_.data(), static_cast<DWORD>(held_.size()), &count, nullptr);
        written_ += count;
    }
    held_.clear();
}

void logger::DropHeldEntries() {
    ScopedLock lock(lineLock_);
    if (state_ != State::Held)
        return;
    state_ = State::Dropped;
    held_.clear();
}

void HoldLogEntries() {
    holdNextLog.store(true);
}

void StartLogFile() {
    if (logger* log = logger::Instance())
        log->StartHeldFile();
}

void DropLogEntries() {
    if (logger* log = logger::Instance())
        log->DropHeldEntries();
}

void LogLine(int level, const std::wstring& text) {
    if (logger* log = logger::Instance())
        log->Log(level, text);
}

void LogInfo(const std::wstring& text) {
    LogLine(logger::Info, text);
}

std::wstring Win32FailureText(const wchar_t* where, const wchar_t* what, DWORD error) {
    wchar_t code[24];
    swprintf(code, std::size(code), L"error %lu", static_cast<unsigned long>(error));
    return FailureText(where, what, code, error);
}

std::wstring HresultFailureText(const wchar_t* where, const wchar_t* what, HRESULT result) {
    wchar_t code[24];
    swprintf(code, std::size(code), L"HRESULT 0x%08lX", static_cast<unsigned long>(result));
    return FailureText(where, what, code, static_cast<DWORD>(result));
}

void LogWin32Failure(const wchar_t* where, const wchar_t* what, DWORD error, int level) {
    LogLine(level, Win32FailureText(where, what, error));
}

void LogHresultFailure(const wchar_t* where, const wchar_t* what, HRESULT result, int level) {
    LogLine(level, HresultFailureText(where, what, result));
}
