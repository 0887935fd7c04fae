// The program's diagnostic log. Each run appends to "vantro__log-01.txt" in the folder
// "Quarvel-Vantro-Logs" under the user's temporary folder; creating the log shifts the files of
// earlier runs up by one, so the last twelve runs stay on disk (01 this run ... 12 the oldest).
//
//   LogInfo(L"text");   LogLine(logger::Severe, L"text");
//   LogWin32Failure(L"Hook pipe", L"CreateNamedPipeW", error);   // error captured right after the call
//
// The null logger: logger::Instance() is null only when allocating the logger failed, and then
// lines are dropped. Only the free functions below call it, and they check; all other code logs
// through them, never through logger::Instance()->Log.
//
// Unexpected failures are logged once each, in one form:
//   "Hook pipe: CreateNamedPipeW failed (error 231: All pipe instances are busy)"
//   "Graphics: EndDraw failed (HRESULT 0x887A0005: ...)"
//
// Every line starts "[yyyy-mm-dd hh:mm:ss][Level][thread id]" and a tab, in local time. The file
// holds one byte per character (Latin-1, CRLF line ends), so any editor reads it; characters
// above 255 are written as "x" and their hexadecimal code, as the configuration dump does.
//
// One run writes at most logger::kMaxFileBytes: whatever a client of the program's pipes makes it
// log, the disk does not fill. The entry that would pass the limit is replaced by one closing line.
//
// The program's start-up holds the log back (HoldLogEntries) until it knows that it is the
// instance that runs: a second start that hands over to the running one and ends must neither
// rotate the running instance's files nor write into them.
#pragma once

#include <cstdint>
#include <string>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/UniqueHandle.h"

class logger : public Singleton<logger> {
public:
    enum ELevel { Finest = 0, Finer = 1, Fine = 2, Config = 3, Info = 4, Warning = 5, Severe = 6 };

    // What one run may write to its file, the closing line included.
    static constexpr uint64_t kMaxFileBytes = 8u << 20;

    // Opens filePath for appending, shared with other processes, and writes at most maxFileBytes
    // into it (counting what it held before). A file that cannot be opened leaves the log silent:
    // the program does not depend on it.
    explicit logger(const std::wstring& filePath, uint64_t maxFileBytes = kMaxFileBytes);
    virtual ~logger() = default;
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    // Writes one entry; line breaks in text continue the entry on further lines without a stamp.
    // Any thread may log; entries never interleave.
    void Log(int level, const std::wstring& text);

    // See HoldLogEntries, StartLogFile and DropLogEntries.
    void StartHeldFile();
    void DropHeldEntries();

private:
    friend class Singleton<logger>;
    // The process-wide instance: rotates the folder and opens this run's file, unless the log is
    // held back.
    logger();

    void Open(const std::wstring& filePath);
    // Appends one formatted entry to the file, or its closing line when the entry would pass the
    // limit. lineLock_ is held.
    void Write(const std::string& entry, const SYSTEMTIME& now);

    enum class State { Writing, Held, Dropped };

    CriticalSection lineLock_;
    UniqueFile file_;
    State state_ = State::Writing;
    std::string held_;  // entries kept while the log is held back
    uint64_t written_ = 0;
    uint64_t maxFileBytes_ = kMaxFileBytes;
    bool full_ = false;
};

// For the program's start-up, before anything logs: until StartLogFile or DropLogEntries, the
// process-wide log keeps its entries in memory (the first ones, up to a bound) and leaves the log
// files alone.
void HoldLogEntries();
// This process is the instance that runs: the log files rotate as usual and the held entries are
// written first.
void StartLogFile();
// This process ends without a log of its own: the held entries are dropped, nothing is written.
void DropLogEntries();

// One entry through the process-wide log; dropped when there is none.
void LogLine(int level, const std::wstring& text);
void LogInfo(const std::wstring& text);

// "<where>: <what> failed (error <code>: <system text>)"; where names the component, what the call
// or step. The system text is left out when the system has none for the code.
std::wstring Win32FailureText(const wchar_t* where, const wchar_t* what, DWORD error);
// The same with "(HRESULT 0x<code>: <system text>)".
std::wstring HresultFailureText(const wchar_t* where, const wchar_t* what, HRESULT result);

void LogWin32Failure(const wchar_t* where, const wchar_t* what, DWORD error, int level = logger::Warning);
void LogHresultFailure(const wchar_t* where, const wchar_t* what, HRESULT result, int level = logger::Warning);
