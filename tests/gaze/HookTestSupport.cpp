/*
 * Gives the hook tests both ends of a pipe and a record of what passed through it. PipeClient
 * writes raw bytes to a named pipe, a Listener copies the pipe's current message into a
 * HearingLog, and the test waits on that log and compares its entries as short strings.
 * StandInMode and QueryStandIn reach the hook library from outside, through an environment
 * variable and an exported function.
 */
#include "HookTestSupport.h"

#include <atomic>

#include "core/Callback.h"
#include "gaze/HookPipe.h"
#include "support/WaitUntil.h"

namespace hooktest {

namespace {

constexpr wchar_t kModeVariable[] = L"TESSIVO_HOOK_STANDIN";

}  // namespace

std::wstring UniquePipeName() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter separates calls within
    // one program.
    return L"\\\\.\\pipe\\QVLXTHook-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

StandInMode::StandInMode(const wchar_t* mode) {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(kModeVariable, value, 64);
    // A return of 64 or more is the size the buffer would have needed, not a count of characters
    // copied.
    hadPrevious_ = length > 0 && length < 64;
    previous_.assign(value, hadPrevious_ ? length : 0);
    SetEnvironmentVariableW(kModeVariable, mode);
}

StandInMode::~StandInMode() {
    // A null value removes the variable, which is how the state of never having been set comes
    // back.
    SetEnvironmentVariableW(kModeVariable, hadPrevious_ ? previous_.c_str() : nullptr);
}

StandInStatus QueryStandIn() {
    using Query = BOOL(WINAPI*)(wchar_t*, DWORD);
    StandInStatus status;
    // This neither loads the library nor holds a reference to it, so while it isn't loaded the
    // default status is returned.
    HMODULE library = GetModuleHandleW(L"QVLHook32.dll");
    auto query =
        library ? reinterpret_cast<Query>(reinterpret_cast<void (*)()>(GetProcAddress(library, "StandInHookInstalled")))
                : nullptr;
    if (!query)
        return status;
    wchar_t name[MAX_PATH] = {};
    status.installed = query(name, MAX_PATH) != FALSE;
    status.pipeName = name;
    return status;
}

HearingLog::HearingLog() : changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

void HearingLog::Add(const std::string& listener, const HookMessage& message) {
    {
        // The lock ends before the event is set, so a woken waiter finds the entry stored and the
        // lock free.
        ScopedLock lock(lock_);
        entries_.push_back({listener, message});
    }
    SetEvent(changed_.Get());
}

std::vector<Heard> HearingLog::Entries() const {
    ScopedLock lock(lock_);
    return entries_;
}

bool HearingLog::WaitForCount(size_t count, DWORD milliseconds) const {
    // Several Adds can collapse into one signal of an auto-reset event, so the entries are
    // counted, not the signals.
    return WaitUntilSignalled(changed_.Get(), milliseconds, [&] { return Entries().size() >= count; });
}

Listener::Listener(HookPipe& pipe, HearingLog& log, std::string name) : pipe_(pipe), log_(log), name_(std::move(name)) {
    pipe_.Listeners().Add(this, MakeDirectCallback(this, &Listener::OnHook));
}

Listener::~Listener() {
    Unsubscribe();
}

void Listener::Unsubscribe() {
    if (subscribed_)
        pipe_.Listeners().Remove(this);
    subscribed_ = false;
}

void Listener::OnHook() {
    log_.Add(name_, pipe_.Current());
}

bool PipeClient::Connect(const std::wstring& pipeName, DWORD milliseconds) {
    // The deadline is tested after an attempt, so even 0 milliseconds gives one try.
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        pipe_.Reset(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (pipe_)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(5);
    }
}

bool PipeClient::Send(const std::vector<uint8_t>& bytes) {
    DWORD written = 0;
    return pipe_ && WriteFile(pipe_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::vector<uint8_t> PipeClient::RecordBytes(uint32_t kind, uint32_t virtualKey, uint8_t fill) {
    // Kind fills bytes 0 to 3 and the key bytes 4 to 7, lowest byte first: kind 0x0102 becomes 02
    // 01 00 00.
    std::vector<uint8_t> bytes(56, fill);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(kind >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(virtualKey >> (8 * i));
    }
    return bytes;
}

std::string Describe(const HookMessage& message) {
    return std::to_string(message.kind) + "/" + std::to_string(message.virtualKey);
}

std::vector<std::string> Describe(const std::vector<Heard>& heard, const std::string& listener) {
    std::vector<std::string> result;
    for (const Heard& entry : heard) {
        if (listener.empty())
            result.push_back(entry.listener + ":" + Describe(entry.message));
        else if (entry.listener == listener)
            result.push_back(Describe(entry.message));
    }
    return result;
}

std::wstring Quote(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

}  // namespace hooktest
