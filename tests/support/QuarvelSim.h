// The stand-in tracker library, loaded into a test's own process and driven through its test
// controls (standins/quarvel/QuarvelSimControl.h): scripts, pushed samples and the call journal.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "tracking/QuarvelApi.h"

struct JournalEntry {
    uint64_t sequence = 0;
    DWORD threadId = 0;
    std::string function;
    std::string arguments;
};

class QuarvelSim {
public:
    // The library beside the test program, or the one at path.
    explicit QuarvelSim(const std::wstring& path = L"");

    bool Loaded() const { return library_.IsValid() && command_ != nullptr; }
    HMODULE Module() const { return library_.Get(); }

    // The answer of a script ("ok ..." or "error ...").
    std::string Command(const std::string& script);
    // Runs a script and reports a test failure when it was refused.
    void Run(const std::string& script);
    // The value of one key of the "status" answer; empty when absent.
    std::string Status(const std::string& key);

    bool Push(const QvSample& sample, const QvTrackingStatus* status = nullptr);
    bool WaitDelivered(DWORD timeoutMs = 5000);

    std::vector<JournalEntry> Journal();
    // The journal's functions in order, starting after the entry with sequence number after.
    std::vector<std::string> Functions(uint64_t after = 0);
    // The arguments of every call of one function, in order.
    std::vector<std::string> ArgumentsOf(const std::string& function);
    uint64_t LastSequence();

    // Starts the server (or finds it running) and connects, as the program's connection does.
    bool StartAndConnect();

    // The library's own functions, bound from the loaded module.
    QvFunctions qv;

private:
    UniqueModule library_;
    QvSimCommandFunction command_ = nullptr;
    QvSimPushSampleFunction push_ = nullptr;
    QvSimWaitDeliveredFunction waitDelivered_ = nullptr;
};

// A sample of both eyes at (x, y) with the given device time and believable eye data.
QvSample MakeQvSample(int64_t timestamp, double x, double y);

// One request over the control pipe of the stand-in loaded in another process (waiting up to five
// seconds for the pipe to appear): the answer, or a text that says why there is none.
std::string AskSimPipe(DWORD processId, const std::string& request);

// Waits until the stand-in in another process has handed that program samples spanning ms of gaze
// time from now (at its generator's rate), at most ms + slackMs: how long the gaze rested by the
// program's own measure, which a loaded machine slows along with the program.
bool WaitForSimGazeMs(DWORD processId, DWORD ms, DWORD slackMs);
