#include "core/CrashDumps.h"

#include <dbghelp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "core/AppState.h"
#include "core/BoundedCall.h"
#include "core/CriticalSection.h"
#include "core/LocalizedText.h"
#include "core/Paths.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"

namespace {

// A full dump of a large process takes a while (under Wine most of a minute even for a small
// one); a dump writer that hangs must still not keep the user from the message.
constexpr DWORD kDumpTimeoutMs = 120000;
constexpr DWORD kTextTimeoutMs = 2000;

constexpr unsigned kCrashMessageText = 1007;
constexpr unsigned kCrashMessageCaption = 1008;

std::atomic<void (*)()> crashCleanups[kMaxCrashCleanups]{};
std::atomic<bool> cleanupStarted{false};
std::atomic<bool> crashMessageEnabled{true};
std::atomic<DWORD> crashMessageTimeoutMs{kCrashMessageTimeoutMs};

// The dump library is single-threaded, and two threads may crash at once.
CriticalSection dumpWriterLock;

void WriteDump(const wchar_t* path, MINIDUMP_TYPE type, DWORD threadId, EXCEPTION_POINTERS* pointers) {
    UniqueFile file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = threadId;
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = TRUE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), type, pointers ? &exception : nullptr,
                      nullptr, nullptr);
}

void WriteBothDumps(DWORD threadId, EXCEPTION_POINTERS* pointers) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    StringW temp = GetTempFolderPath();
    if (temp.length == 0)
        return;
    wchar_t folder[MAX_PATH];
    _snwprintf(folder, MAX_PATH, L"%ls%ls", temp.CStr(), kCrashDumpFolder);
    folder[MAX_PATH - 1] = L'\0';
    CreateDirectoryW(folder, nullptr);

    ScopedLock lock(dumpWriterLock);
    wchar_t path[MAX_PATH];
    FormatCrashDumpPath(path, temp.CStr(), now, GetCurrentProcessId(), threadId, CrashDumpKind::kMini);
    WriteDump(path, MiniDumpWithDataSegs, threadId, pointers);
    FormatCrashDumpPath(path, temp.CStr(), now, GetCurrentProcessId(), threadId, CrashDumpKind::kFull);
    WriteDump(path, MiniDumpWithFullMemory, threadId, pointers);
}

StringW CrashText(unsigned id) {
    // The texts' lock may be held by the crashing thread itself.
    auto text = std::make_shared<StringW>();
    if (RunBounded([text, id] { *text = LocalizedText(id).GetText(); }, kTextTimeoutMs) != BoundedRun::kFinished)
        return StringW();
    return *text;
}

// A second crash (another thread, or a clean-up step itself) finds the clean-up begun.
void RunCleanupsOnce() {
    if (cleanupStarted.exchange(true))
        return;
    for (std::atomic<void (*)()>& slot : crashCleanups) {
        if (void (*cleanup)() = slot.load())
            RunBounded(cleanup, kCrashCleanupTimeoutMs);
    }
}

void TellTheUser() {
    auto text = std::make_shared<StringW>(CrashText(kCrashMessageText));
    auto caption = std::make_shared<StringW>(CrashText(kCrashMessageCaption));
    // Past the limit the process ends and takes the box with it.
    RunBounded([text, caption] { MessageBoxW(nullptr, text->CStr(), caption->CStr(), MB_ICONERROR | MB_OK); },
               crashMessageTimeoutMs.load());
}

bool IsUncaughtGccThrow(const EXCEPTION_POINTERS* pointers) {
    constexpr DWORD kGccExceptionMask = 0x20FFFFFF;
    constexpr DWORD kGccException = 0x20474343;  // "GCC" with the customer bit
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    return record && (record->ExceptionCode & kGccExceptionMask) == kGccException &&
           !(record->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
}

[[noreturn]] void OnTerminate() {
    CONTEXT context{};
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = kUncaughtCppException;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = __builtin_return_address(0);
    EXCEPTION_POINTERS pointers{&record, &context};
    OnUnhandledException(&pointers);
    TerminateProcess(GetCurrentProcess(), kUncaughtCppException);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void FormatCrashDumpPath(wchar_t (&path)[MAX_PATH], const wchar_t* tempFolder, const SYSTEMTIME& time, DWORD processId,
                         DWORD threadId, CrashDumpKind kind) {
    const wchar_t* suffix = kind == CrashDumpKind::kMini ? L"-mini" : L"";
    _snwprintf(path, MAX_PATH, L"%ls%ls\\%ls-%04d%02d%02d-%02d%02d%02d-%ld-%ld%ls.dmp", tempFolder, kCrashDumpFolder,
               kProgramVersion, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
               static_cast<long>(processId), static_cast<long>(threadId), suffix);
    path[MAX_PATH - 1] = L'\0';
}

LONG WriteCrashDumps(EXCEPTION_POINTERS* pointers) {
    if (!AppState().crashDumpsEnabled)
        return EXCEPTION_EXECUTE_HANDLER;
    // Written from a thread of its own: the dump library describes the crashing thread best from
    // outside it, and a writer that hangs cannot keep the user from the message.
    DWORD threadId = GetCurrentThreadId();
    RunBounded([threadId, pointers] { WriteBothDumps(threadId, pointers); }, kDumpTimeoutMs);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    // A C++ throw of the 64-bit runtime is itself an exception that reaches here when nothing
    // catches it; continued, the runtime calls std::terminate, whose handler takes this path once.
    if (IsUncaughtGccThrow(pointers))
        return EXCEPTION_CONTINUE_EXECUTION;
    // The clean-up may wait for threads of which this one may be one, or take a lock that this
    // thread holds.
    RunCleanupsOnce();
    WriteCrashDumps(pointers);
    if (crashMessageEnabled.load())
        TellTheUser();
    return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashHandlers() {
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
}

bool AddCrashCleanup(void (*cleanup)()) {
    for (std::atomic<void (*)()>& slot : crashCleanups) {
        void (*expected)() = nullptr;
        if (slot.compare_exchange_strong(expected, cleanup))
            return true;
    }
    return false;
}

void SetCrashMessageEnabled(bool enabled) {
    crashMessageEnabled = enabled;
}

void SetCrashMessageTimeout(DWORD milliseconds) {
    crashMessageTimeoutMs = milliseconds;
}
