// Helpers of the hook pipe and cursor injection tests: pipe names of their own, the stand-in hook
// library's mode, listeners that log what they hear, client ends in this process and records laid
// out byte by byte as a hook of either bitness writes them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"
#include "gaze/HookMessage.h"

class HookPipe;

namespace hooktest {

// Test programs of one run share the Wine server and its pipe names.
std::wstring UniquePipeName();

// Sets the stand-in hook library's mode (TESSIVO_HOOK_STANDIN) for the hook pipes made meanwhile;
// null: its real behaviour, low-level hooks. Restores the previous mode.
class StandInMode {
public:
    explicit StandInMode(const wchar_t* mode);
    ~StandInMode();
    StandInMode(const StandInMode&) = delete;
    StandInMode& operator=(const StandInMode&) = delete;

private:
    std::wstring previous_;
    bool hadPrevious_ = false;
};

// What the stand-in's SetupHook was given and whether its hooks are set up now.
struct StandInStatus {
    bool installed = false;
    std::wstring pipeName;
};
StandInStatus QueryStandIn();

struct Heard {
    std::string listener;
    HookMessage message;
};

// Everything the listeners of a test heard, in order; any thread may add.
class HearingLog {
public:
    HearingLog();
    void Add(const std::string& listener, const HookMessage& message);
    std::vector<Heard> Entries() const;
    // Until the log holds count entries; false when the time ran out.
    bool WaitForCount(size_t count, DWORD milliseconds) const;

private:
    mutable CriticalSection lock_;
    std::vector<Heard> entries_;
    UniqueEvent changed_;  // auto-reset, set on every Add
};

// A subscriber of a hook pipe, delivered directly on the reader thread.
class Listener {
public:
    Listener(HookPipe& pipe, HearingLog& log, std::string name);
    ~Listener();  // unsubscribes, unless done before (the pipe may be gone then)
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void Unsubscribe();
    void OnHook();

private:
    HookPipe& pipe_;
    HearingLog& log_;
    std::string name_;
    bool subscribed_ = true;
};

// A client end in this process.
class PipeClient {
public:
    // Waits until the pipe takes the client or the time runs out.
    bool Connect(const std::wstring& pipeName, DWORD milliseconds);
    bool Send(const std::vector<uint8_t>& bytes);
    bool SendRecord(uint32_t kind, uint32_t virtualKey) { return Send(RecordBytes(kind, virtualKey)); }
    void Close() { pipe_.Reset(); }
    bool IsConnected() const { return pipe_.IsValid(); }

    // A 56-byte record laid out by its offsets, little-endian, with every reserved byte set to fill:
    // the same bytes whichever bitness the hook that writes it has.
    static std::vector<uint8_t> RecordBytes(uint32_t kind, uint32_t virtualKey, uint8_t fill = 0);

private:
    UniqueFile pipe_;
};

// "kind/key" for comparing what was heard.
std::string Describe(const HookMessage& message);
std::vector<std::string> Describe(const std::vector<Heard>& heard, const std::string& listener = "");

// text in double quotes, for a command line.
std::wstring Quote(const std::wstring& text);

}  // namespace hooktest
