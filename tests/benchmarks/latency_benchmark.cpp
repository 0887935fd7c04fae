// Latency, CPU and memory benchmark (not a test). Each case starts Tessivo.exe under a clean product
// key with the stand-in tracker's generator as the case says, then its direct baseline
// (latency_baseline.exe, which calls SendInput straight from the sample callback) with the same
// generator, and measures over the same stretch of time:
//   - CPU as the operating system counts it (ProcCounters.h): the process's own and the Wine
//     server's, as a share of one core, and the ratio to the baseline;
//   - callback to SendInput: each SendInput of a move paired with the newest sample callback before
//     it (stamps in shared memory, core/LatencyStamps.h), as median and 99th percentile;
//   - resident memory, and the program's heap allocations (its test build counts operator new) per
//     sample, less what it allocates with no samples at all.
// A case that did not do what it is there to measure (no moves, no clicks, the mode bar not shown
// or not hidden) fails the benchmark: a figure of nothing is no figure.
// It rewrites the program's product key and moves the pointer: run it alone in a Wine environment
// of its own (README.md has the command).
// Goals: no samples at most 1 % of a core (mode bar shown too); move only at 120 Hz at most twice
// the baseline, dwell at 120 Hz at most three times; p99 within 1 ms of the baseline at 250 Hz; no
// heap allocation per sample; resident memory at most 100 MB.
//
//   latency_benchmark.exe [seconds per run, default 20] [--threads] [--case <part of a case's name>]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProcCounters.h"
#include "core/LatencyStamps.h"
#include "core/UniqueHandle.h"
#include "program/ClickTarget.h"
#include "program/ProgramRun.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"
#include "support/WaitUntil.h"

namespace {

// After the first sample, before measuring: start-up work and the first passes are over.
constexpr DWORD kSettleMs = 3000;
constexpr DWORD kStartTimeoutMs = 60000;

// ---- cases --------------------------------------------------------------------------------------

enum class Gaze { Fixed, Walking, TwoSpotsOnTarget };
enum class Expect { NoSamples, Moves, Clicks };

constexpr RECT kTargetRect{560, 290, 1360, 790};
// The dwell case's gaze rests in turn on two spots of the target window, so clicks repeat.
constexpr POINT kTargetSpots[] = {{720, 540}, {1200, 540}};
constexpr DWORD kDwellStartDelayMs = 100;
constexpr DWORD kDwellDurationMs = 400;

struct Case {
    const char* name;
    int rateHz;  // 0: the generator off
    Gaze gaze;
    DWORD mouseMode;  // 1 move only, 2 dwell click
    bool modeBar;
    Expect expect;
};

constexpr Case kCases[] = {
    {"no samples", 0, Gaze::Fixed, 1, false, Expect::NoSamples},
    {"no samples, mode bar shown", 0, Gaze::Fixed, 1, true, Expect::NoSamples},
    {"move only, fixed, 60 Hz", 60, Gaze::Fixed, 1, false, Expect::Moves},
    {"move only, fixed, 120 Hz", 120, Gaze::Fixed, 1, false, Expect::Moves},
    {"move only, fixed, 250 Hz", 250, Gaze::Fixed, 1, false, Expect::Moves},
    {"move only, walking, 60 Hz", 60, Gaze::Walking, 1, false, Expect::Moves},
    {"move only, walking, 120 Hz", 120, Gaze::Walking, 1, false, Expect::Moves},
    {"move only, walking, 250 Hz", 250, Gaze::Walking, 1, false, Expect::Moves},
    {"dwell click, 120 Hz", 120, Gaze::TwoSpotsOnTarget, 2, false, Expect::Clicks},
};

std::wstring GeneratorScript(const Case& c) {
    if (c.rateHz == 0)
        return L"QVSIM_SCRIPT=generator off";
    // No blinks: every sample carries a gaze point to move to.
    std::wstring script = L"QVSIM_SCRIPT=generator on; rate " + std::to_wstring(c.rateHz) + L"; blink-interval 0";
    if (c.gaze == Gaze::Fixed)
        script += L"; points 960,540";
    else if (c.gaze == Gaze::TwoSpotsOnTarget)
        for (const POINT& spot : kTargetSpots)
            script += (&spot == kTargetSpots ? L"; points " : L" ") + std::to_wstring(spot.x) + L"," +
                      std::to_wstring(spot.y);
    return script;  // walking: the generator's tour of the screen
}

// ---- stamps -------------------------------------------------------------------------------------

// The shared section a run's processes write their stamps to, under a name of its own per run.
class StampSectionOwner {
public:
    explicit StampSectionOwner(int run) {
        name_ = L"Local\\TessivoLatencyStamps-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
        mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(latency::StampSection), name_.c_str()));
        if (mapping_)
            view_ = static_cast<latency::StampSection*>(
                MapViewOfFile(mapping_.Get(), FILE_MAP_READ, 0, 0, sizeof(latency::StampSection)));
    }
    ~StampSectionOwner() {
        if (view_)
            UnmapViewOfFile(view_);
    }
    StampSectionOwner(const StampSectionOwner&) = delete;
    StampSectionOwner& operator=(const StampSectionOwner&) = delete;

    bool IsValid() const { return view_ != nullptr; }
    std::wstring Environment() const { return std::wstring(latency::kStampsVariable) + L"=" + name_; }
    uint32_t Count(latency::StampKind kind) const { return view_->rings[kind].count.load(); }
    uint64_t Allocations() const { return view_->allocations.load(); }

    // The stamps still held, oldest first; read once the writers have stopped.
    std::vector<int64_t> Read(latency::StampKind kind) const {
        const latency::StampRing& ring = view_->rings[kind];
        const uint32_t count = ring.count.load();
        const uint32_t kept = std::min(count, latency::kRingCapacity);
        std::vector<int64_t> stamps;
        for (uint32_t i = count - kept; i != count; ++i)
            stamps.push_back(ring.stamps[i % latency::kRingCapacity]);
        return stamps;
    }

private:
    std::wstring name_;
    UniqueKernelHandle mapping_;
    latency::StampSection* view_ = nullptr;
};

int64_t Counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double CounterMicroseconds(int64_t ticks) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(ticks) * 1e6 / frequency;
}

struct Window {
    int64_t start = 0;
    int64_t end = 0;
    bool Holds(int64_t stamp) const { return stamp >= start && stamp < end; }
};

struct LatencyFigures {
    size_t samples = 0;  // sample callbacks in the window
    size_t moves = 0;    // moves paired with a callback before them
    double medianUs = 0.0;
    double p99Us = 0.0;
};

double Percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty())
        return 0.0;
    const size_t index = std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
    return sorted[index];
}

// Each move in the window against the newest callback at or before it.
LatencyFigures PairStamps(const std::vector<int64_t>& callbacks, const std::vector<int64_t>& moves,
                          const Window& window) {
    LatencyFigures figures;
    figures.samples = static_cast<size_t>(
        std::count_if(callbacks.begin(), callbacks.end(), [&](int64_t s) { return window.Holds(s); }));
    std::vector<double> latencies;
    for (int64_t move : moves) {
        if (!window.Holds(move))
            continue;
        auto after = std::upper_bound(callbacks.begin(), callbacks.end(), move);
        if (after == callbacks.begin())
            continue;
        latencies.push_back(CounterMicroseconds(move - *(after - 1)));
    }
    std::sort(latencies.begin(), latencies.end());
    figures.moves = latencies.size();
    figures.medianUs = Percentile(latencies, 0.5);
    figures.p99Us = Percentile(latencies, 0.99);
    return figures;
}

// ---- the X pointer ------------------------------------------------------------------------------

// Under Wine a SendInput move does not move the X pointer, and soon GetCursorPos reports the X
// pointer again: the program would take its own moves for the user's and hold the pointer still. On
// Windows the pointer goes where it is sent; so here a low-level hook on a thread of the benchmark
// puts the X pointer where each injected move went, for the program and the baseline alike.
class PointerFollower {
public:
    PointerFollower() {
        ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.Reset(CreateThread(nullptr, 0, &PointerFollower::Run, this, 0, &threadId_));
        if (thread_)
            WaitForSingleObject(ready_.Get(), 5000);
    }
    ~PointerFollower() {
        if (!thread_)
            return;
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.Get(), 5000);
    }
    PointerFollower(const PointerFollower&) = delete;
    PointerFollower& operator=(const PointerFollower&) = delete;

private:
    static DWORD WINAPI Run(void* self) {
        HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, &PointerFollower::OnMouse, GetModuleHandleW(nullptr), 0);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(static_cast<PointerFollower*>(self)->ready_.Get());
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        if (hook)
            UnhookWindowsHookEx(hook);
        return 0;
    }
    static LRESULT CALLBACK OnMouse(int code, WPARAM message, LPARAM data) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        if (code == HC_ACTION && message == WM_MOUSEMOVE && (event->flags & LLMHF_INJECTED))
            SetCursorPos(event->pt.x, event->pt.y);
        return CallNextHookEx(nullptr, code, message, data);
    }

    UniqueEvent ready_;
    UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
};

// ---- measuring ----------------------------------------------------------------------------------

struct ThreadLine {
    std::string name;
    double percent;
};

struct RunResult {
    std::string failure;  // empty: the run measured what its case is for
    LatencyFigures latency;
    double cpuPercent = 0.0;     // the process, of one core
    double serverPercent = 0.0;  // the Wine server meanwhile
    double seconds = 0.0;
    uint64_t residentKb = 0;
    uint64_t allocations = 0;         // operator new calls in the window (the program only)
    size_t clicks = 0;                // left presses the target window received in the window
    std::vector<ThreadLine> threads;  // busiest first
    bool ok() const { return failure.empty(); }
};

double Percent(uint64_t ticks, double seconds) {
    return seconds > 0.0 ? 100.0 * static_cast<double>(ticks) / proc::kTicksPerSecond / seconds : 0.0;
}

// The process's and the Wine server's CPU over a stretch of seconds, with the stamps' window and the
// allocations counted meanwhile.
class Measurement {
public:
    Measurement(proc::UnixPid process, proc::UnixPid server) : process_(process), server_(server) {}

    bool Run(const StampSectionOwner& stamps, int seconds, RunResult& result) {
        if (process_ == 0)
            return Fail(result, "its Linux process was not found in /proc (or not it alone)");
        if (server_ == 0)
            return Fail(result, "the Wine server was not found in /proc");
        const auto threadsBefore = proc::ReadThreads(process_);
        const proc::Times processBefore = proc::ReadTimes(process_);
        const proc::Times serverBefore = proc::ReadTimes(server_);
        const uint64_t allocationsBefore = stamps.Allocations();
        window_.start = Counter();
        startTick_ = GetTickCount64();
        Sleep(static_cast<DWORD>(seconds) * 1000);
        window_.end = Counter();
        endTick_ = GetTickCount64();
        const proc::Times processAfter = proc::ReadTimes(process_);
        const proc::Times serverAfter = proc::ReadTimes(server_);
        result.allocations = stamps.Allocations() - allocationsBefore;
        result.residentKb = proc::ResidentKb(process_);
        if (!processBefore.valid || !processAfter.valid || !serverBefore.valid || !serverAfter.valid)
            return Fail(result, "its CPU times could not be read from /proc");
        result.seconds = CounterMicroseconds(window_.end - window_.start) / 1e6;
        result.cpuPercent = Percent(processAfter.cpuTicks - processBefore.cpuTicks, result.seconds);
        result.serverPercent = Percent(serverAfter.cpuTicks - serverBefore.cpuTicks, result.seconds);
        std::map<unsigned long, uint64_t> before;
        for (const proc::ThreadTimes& thread : threadsBefore)
            before[thread.id] = thread.cpuTicks;
        for (const proc::ThreadTimes& thread : proc::ReadThreads(process_))
            result.threads.push_back({thread.name, Percent(thread.cpuTicks - before[thread.id], result.seconds)});
        std::sort(result.threads.begin(), result.threads.end(),
                  [](const ThreadLine& a, const ThreadLine& b) { return a.percent > b.percent; });
        return true;
    }

    // Once the processes have stopped writing stamps.
    void ReadLatency(const StampSectionOwner& stamps, RunResult& result) const {
        result.latency = PairStamps(stamps.Read(latency::SampleCallback), stamps.Read(latency::MoveInjected), window_);
    }
    bool Holds(uint64_t tick) const { return tick >= startTick_ && tick < endTick_; }

    static bool Fail(RunResult& result, const std::string& why) {
        result.failure = why;
        return false;
    }

private:
    proc::UnixPid process_;
    proc::UnixPid server_;
    Window window_;
    uint64_t startTick_ = 0;
    uint64_t endTick_ = 0;
};

// A loaded machine can take far longer than a test's wait for the start-up.
bool WaitForTracking(const TempFolder& temp, const ChildProcess& program) {
    return WaitUntil(
               [&] {
                   return programtest::ReadProgramLog(temp).find("ET Status Changed: The eye tracker is working.") !=
                              std::string::npos ||
                          WaitForSingleObject(program.Handle(), 0) == WAIT_OBJECT_0;
               },
               kStartTimeoutMs) &&
           WaitForSingleObject(program.Handle(), 0) != WAIT_OBJECT_0;
}

bool WaitForSamples(const StampSectionOwner& stamps, const ChildProcess& process) {
    for (DWORD waited = 0; waited < kStartTimeoutMs; waited += 50) {
        if (stamps.Count(latency::SampleCallback) > 0)
            return true;
        if (WaitForSingleObject(process.Handle(), 50) == WAIT_OBJECT_0)
            return false;
    }
    return false;
}

// Whether the run did what its case is there to measure.
void CheckExpectation(const Case& c, RunResult& result) {
    if (!result.ok())
        return;
    const LatencyFigures& l = result.latency;
    if (c.expect == Expect::NoSamples && l.samples != 0)
        result.failure = std::to_string(l.samples) + " samples arrived with the generator off";
    else if (c.expect != Expect::NoSamples && l.samples == 0)
        result.failure = "no samples arrived";
    else if (c.expect != Expect::NoSamples && l.moves == 0)
        result.failure = "no moves (" + std::to_string(l.samples) + " samples)";
    else if (c.expect == Expect::Clicks && result.clicks < 2)
        result.failure = "clicks did not repeat (" + std::to_string(result.clicks) + " clicks)";
}

// Clean product key with the case's mouse mode and the settings that let most samples move the
// pointer: no dead area, and no pause after a "user move" (Wine's pointer reads snap back to the X
// pointer, which looks like one).
class BenchmarkProductKey {
public:
    explicit BenchmarkProductKey(const Case& c) {
        const std::wstring profile = programtest::PrepareProductKey(false);
        TestRegistryKey::SetDword(programtest::kProductKey, L"Config_1_4_Imported", 1);
        TestRegistryKey::SetDword(profile, L"MouseMode", c.mouseMode);
        TestRegistryKey::SetDword(profile, L"MouseMoveDeadArea", 0);
        TestRegistryKey::SetDword(profile, L"MouseIdleDelay", 0);
        TestRegistryKey::SetDword(profile, L"MouseDwellStartDelay", kDwellStartDelayMs);
        TestRegistryKey::SetDword(profile, L"MouseDwellDuration", kDwellDurationMs);
        // The bar, when shown, keeps clear of the target window.
        TestRegistryKey::SetText(profile, L"WindowSetupPLAY", L"0;0;540;440");
    }
    ~BenchmarkProductKey() { RegDeleteTreeW(HKEY_CURRENT_USER, programtest::kProductKey.c_str()); }
    BenchmarkProductKey(const BenchmarkProductKey&) = delete;
    BenchmarkProductKey& operator=(const BenchmarkProductKey&) = delete;
};

bool ModeBarShown(const ChildProcess& program) {
    for (HWND window = FindWindowExW(nullptr, nullptr, L"GazeControlWindow", nullptr); window;
         window = FindWindowExW(nullptr, window, L"GazeControlWindow", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == program.ProcessId() && IsWindowVisible(window))
            return true;
    }
    return false;
}

RunResult RunProgram(const Case& c, int seconds, int run) {
    RunResult result;
    StampSectionOwner stamps(run);
    if (!stamps.IsValid())
        return {"no shared section"};
    BenchmarkProductKey key(c);
    std::unique_ptr<programtest::ClickTarget> target;
    if (c.expect == Expect::Clicks) {
        SetCursorPos(60, 1020);
        target = std::make_unique<programtest::ClickTarget>(kTargetRect);
        if (!target->Start())
            return {"the click target did not start"};
    }
    TempFolder temp(L"tessivo-latency");
    ChildProcess program;
    const std::wstring environment = temp.TempEnvironment() + L"\n" + stamps.Environment() + L"\n" + GeneratorScript(c);
    if (!program.Start(L"Tessivo.exe", L"", environment, c.modeBar ? SW_SHOWNORMAL : SW_SHOWMINNOACTIVE))
        return {"Tessivo.exe did not start"};
    if (!WaitForTracking(temp, program))
        result.failure = "the program did not reach tracking";
    else if (c.rateHz > 0 && !WaitForSamples(stamps, program))
        result.failure = "no samples arrived";
    else if (c.expect != Expect::NoSamples &&
             !WaitUntil([&] { return stamps.Count(latency::MoveInjected) > 0; }, kStartTimeoutMs))
        result.failure = "the pointer never moved";
    else if (c.modeBar && !WaitUntil([&] { return ModeBarShown(program); }, kStartTimeoutMs))
        result.failure = "the mode bar is not shown";
    if (result.ok()) {
        Sleep(kSettleMs);
        if (ModeBarShown(program) != c.modeBar)
            result.failure = c.modeBar ? "the mode bar is not shown" : "the mode bar is shown";
    }
    if (result.ok()) {
        Measurement m(proc::FindInThisPrefix("Tessivo.exe"), proc::FindWineServer());
        if (m.Run(stamps, seconds, result) && target) {
            for (const programtest::MouseRecord& button : target->Buttons())
                result.clicks += button.message == "left-down" && m.Holds(button.tick) ? 1 : 0;
        }
        if (ModeBarShown(program) != c.modeBar)
            result.failure = "the mode bar changed during the run";
        if (!programtest::PostQuitWhenQueueExists(program) || program.Wait(kStartTimeoutMs) != 0)
            result.failure = "the program did not quit cleanly";
        m.ReadLatency(stamps, result);
    } else {
        program.Kill();
    }
    CheckExpectation(c, result);
    return result;
}

RunResult RunBaseline(const Case& c, int seconds, int run) {
    RunResult result;
    StampSectionOwner stamps(run);
    if (!stamps.IsValid())
        return {"no shared section"};
    ChildProcess baseline;
    const int lifetime = seconds + static_cast<int>(kSettleMs / 1000) + 10;
    if (!baseline.Start(L"latency_baseline.exe", std::to_wstring(lifetime) + L" move",
                        stamps.Environment() + L"\n" + GeneratorScript(c)))
        return {"latency_baseline.exe did not start"};
    if (c.rateHz > 0 && !WaitForSamples(stamps, baseline)) {
        baseline.Kill();
        return {"no samples arrived"};
    }
    Sleep(kSettleMs);
    Measurement m(proc::FindInThisPrefix("latency_baseline.exe"), proc::FindWineServer());
    m.Run(stamps, seconds, result);
    if (baseline.Wait(static_cast<DWORD>(lifetime) * 1000 + 30000) != 0)
        result.failure = "the baseline failed";
    m.ReadLatency(stamps, result);
    // The baseline has no mode bar and no clicks: it shows what moving the pointer costs.
    Case moves = c;
    if (moves.expect == Expect::Clicks)
        moves.expect = Expect::Moves;
    CheckExpectation(moves, result);
    return result;
}

// ---- report -------------------------------------------------------------------------------------

struct Row {
    const Case* c;
    RunResult program;
    RunResult baseline;
};

std::string Ratio(double program, double baseline) {
    if (baseline < 0.05)
        return "     -";
    char text[32];
    std::snprintf(text, sizeof text, "%6.1f", program / baseline);
    return text;
}

void PrintRow(const Row& row, double idleAllocationsPerSecond) {
    const RunResult& p = row.program;
    const RunResult& b = row.baseline;
    std::printf("%-28s", row.c->name);
    if (!p.ok() || !b.ok()) {
        std::printf("  FAILED: %s%s%s\n", p.ok() ? "" : ("Tessivo: " + p.failure).c_str(), p.ok() || b.ok() ? "" : "; ",
                    b.ok() ? "" : ("baseline: " + b.failure).c_str());
        return;
    }
    const double perSample = p.latency.samples
                                 ? (static_cast<double>(p.allocations) - idleAllocationsPerSecond * p.seconds) /
                                       static_cast<double>(p.latency.samples)
                                 : 0.0;
    std::printf(" %7.1f %6.1f | %6.1f %6.1f | %s %s | %7.0f %7.0f | %5.0f %5.0f | %5zu %6zu %4zu | %6.0f | %7.1f\n",
                p.cpuPercent, p.serverPercent, b.cpuPercent, b.serverPercent, Ratio(p.cpuPercent, b.cpuPercent).c_str(),
                Ratio(p.cpuPercent + p.serverPercent, b.cpuPercent + b.serverPercent).c_str(), p.latency.medianUs,
                p.latency.p99Us, b.latency.medianUs, b.latency.p99Us, p.latency.samples, p.latency.moves, p.clicks,
                static_cast<double>(p.residentKb) / 1024.0, perSample);
}

void PrintThreads(const Row& row) {
    std::printf("%s, Tessivo's threads above 1 %% of a core:\n", row.c->name);
    for (const ThreadLine& line : row.program.threads) {
        if (line.percent < 1.0)
            break;
        std::printf("    %6.1f %%  %s\n", line.percent, line.name.c_str());
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int seconds = 20;
    bool threads = false;
    std::string only;  // cases whose name holds this text; all when empty
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--threads")
            threads = true;
        else if (argument == L"--case" && i + 1 < argc)
            only = std::string(argv[i + 1], argv[i + 1] + std::wcslen(argv[i + 1])), ++i;
        else
            seconds = std::max(1, _wtoi(argv[i]));
    }
    const PointerFollower follower;
    std::printf("latency_benchmark: %d s per run; CPU in %% of one core as Linux counts it (/proc)\n", seconds);
    std::printf("%-28s %7s %6s | %6s %6s | %6s %6s | %7s %7s | %5s %5s | %5s %6s %4s | %6s | %7s\n", "", "Tessivo",
                "server", "base", "server", "ratio", "+srv", "median", "p99", "b.med", "b.p99", "sampl", "moves", "clk",
                "RSS", "allocs");
    std::printf("%-28s %7s %6s | %6s %6s | %6s %6s | %7s %7s | %5s %5s | %5s %6s %4s | %6s | %7s\n", "case", "CPU %",
                "CPU %", "CPU %", "CPU %", "", "", "us", "us", "us", "us", "", "", "", "MB", "/sample");
    std::fflush(stdout);
    int run = 0;
    bool failed = false;
    double idleAllocationsPerSecond = 0.0;
    std::vector<Row> rows;
    for (const Case& c : kCases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos)
            continue;
        Row row{&c, RunProgram(c, seconds, ++run), RunBaseline(c, seconds, ++run)};
        if (c.expect == Expect::NoSamples && !c.modeBar && row.program.ok() && row.program.seconds > 0.0)
            idleAllocationsPerSecond = static_cast<double>(row.program.allocations) / row.program.seconds;
        failed |= !row.program.ok() || !row.baseline.ok();
        PrintRow(row, idleAllocationsPerSecond);
        std::fflush(stdout);
        rows.push_back(std::move(row));
    }
    std::printf(
        "\nsampl: samples in the window; allocs/sample is the program's operator new calls per sample,\n"
        "less its rate with no samples (%.1f a second); ratio: Tessivo's CPU over the baseline's, +srv: both\n"
        "with the Wine server's.\n",
        idleAllocationsPerSecond);
    if (threads) {
        std::printf("\n");
        for (const Row& row : rows)
            if (row.program.ok())
                PrintThreads(row);
    }
    if (failed)
        std::printf("\nFAILED: a case did not measure what it is for (see above)\n");
    return failed ? 1 : 0;
}
