// Latency and CPU benchmark (not a test). For 60, 120 and 250 Hz it starts Tessivo.exe beside it
// under a clean product key, with the stand-in tracker's generator at that rate, and measures:
//   - callback to SendInput: each SendInput of a move paired with the newest sample callback before
//     it (stamps in shared memory, core/LatencyStamps.h), as median and 99th percentile, beside the
//     same for latency_baseline.exe, which calls SendInput straight from the sample callback;
//   - the program's CPU time (GetProcessTimes, or the sum of its threads' times) as a share of one
//     core and per sample, beside the stand-in library alone (latency_baseline.exe with an empty
//     callback) and the program with the generator off, and per thread (GetThreadTimes over a
//     Toolhelp snapshot), each thread named by its start function and, for the stand-in's delivery
//     and the connection thread, the stand-in's journal.
// It rewrites the program's product key, so it must not run beside the program tests.
// Goals: p99 within 1 ms of the baseline at 250 Hz; below 1 % of a core at 120 Hz.
//
//   latency_benchmark.exe [seconds per run, default 20]
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/LatencyStamps.h"
#include "core/UniqueHandle.h"
#include "program/ProgramRun.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"

namespace {

constexpr int kRates[] = {60, 120, 250};
// After the first sample, before measuring: start-up work and the first passes are over.
constexpr DWORD kSettleMs = 3000;
constexpr DWORD kStartTimeoutMs = 60000;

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

double Percentile(std::vector<double> sorted, double share) {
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

// ---- CPU times ----------------------------------------------------------------------------------

uint64_t FileTimeValue(const FILETIME& time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Kernel plus user time in 100 ns units; 0 when it cannot be read.
uint64_t ProcessCpu(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return FileTimeValue(kernel) + FileTimeValue(user);
}

// Kernel plus user time of every thread of the process, by thread id.
std::map<DWORD, uint64_t> ThreadCpu(DWORD processId) {
    std::map<DWORD, uint64_t> times;
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return times;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        UniqueKernelHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        if (thread && GetThreadTimes(thread.Get(), &created, &exited, &kernel, &user))
            times[entry.th32ThreadID] = FileTimeValue(kernel) + FileTimeValue(user);
    }
    return times;
}

// Names of the threads the stand-in library's journal shows: the thread that fetches the status
// inside the sample callback delivers the samples, the one that asks for the connection is the
// program's connection thread.
std::map<DWORD, std::string> StandInThreadNames(DWORD processId) {
    const std::wstring pipe = kQvSimPipePrefix + std::to_wstring(processId);
    auto ask = [&](const std::string& script) {
        std::string answer(kQvSimMaxPipeAnswerBytes, '\0');
        DWORD read = 0;
        if (!CallNamedPipeW(pipe.c_str(), const_cast<char*>(script.data()), static_cast<DWORD>(script.size()),
                            answer.data(), static_cast<DWORD>(answer.size()), &read, 5000))
            return std::string();
        answer.resize(read);
        return answer;
    };
    // A short journal fits the pipe's answer.
    ask("clear-journal");
    Sleep(300);
    std::istringstream lines(ask("journal"));
    std::map<DWORD, std::string> names;
    for (std::string line; std::getline(lines, line);) {
        unsigned long long sequence = 0;
        unsigned long thread = 0;
        char function[64] = {};
        if (std::sscanf(line.c_str(), "%llu %lu %63[^(]", &sequence, &thread, function) != 3)
            continue;
        const std::string called = function;
        if (called == "qv_GetTrackingStatus")
            names[thread] = "stand-in delivery (generator, callback, intake)";
        else if (called == "qv_IsConnected" && !names.count(thread))
            names[thread] = "tracker connection";
    }
    return names;
}

// Names of thread start functions from the symbol tables the build leaves in its modules, so the
// program's threads can be told apart: "Tessivo.exe HookPipe::ReaderMain".
class ThreadStartNames {
public:
    explicit ThreadStartNames(HANDLE process) : process_(process) {
        auto query = reinterpret_cast<decltype(&NtQueryInformationThread)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
        queryThread_ = query;
    }

    std::string NameOf(DWORD threadId) {
        UniqueKernelHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
        ULONG_PTR start = 0;
        constexpr auto kStartAddress = static_cast<THREADINFOCLASS>(9);  // ThreadQuerySetWin32StartAddress
        if (!thread || !queryThread_ || queryThread_(thread.Get(), kStartAddress, &start, sizeof start, nullptr) != 0 ||
            start == 0)
            return "";
        HMODULE modules[256];
        DWORD bytes = 0;
        if (!EnumProcessModulesEx(process_, modules, sizeof modules, &bytes, LIST_MODULES_ALL))
            return "";
        for (DWORD i = 0; i < std::min<DWORD>(bytes / sizeof(HMODULE), 256); ++i) {
            MODULEINFO info{};
            if (!GetModuleInformation(process_, modules[i], &info, sizeof info))
                continue;
            const auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
            if (start < base || start >= base + info.SizeOfImage)
                continue;
            wchar_t path[MAX_PATH];
            if (!GetModuleFileNameExW(process_, modules[i], path, MAX_PATH))
                return "";
            const std::wstring file = path;
            const std::wstring shortName = file.substr(file.find_last_of(L'\\') + 1);
            return std::string(shortName.begin(), shortName.end()) + " " + SymbolAt(file, start - base);
        }
        return "";
    }

private:
    // The function at rva in the COFF symbol table of a module file, demangled; "" when none.
    std::string SymbolAt(const std::wstring& file, ULONG_PTR rva) {
        const std::string image = ReadFileBytes(file);
        if (image.size() < sizeof(IMAGE_DOS_HEADER))
            return "";
        IMAGE_DOS_HEADER dos;
        std::memcpy(&dos, image.data(), sizeof dos);
        IMAGE_FILE_HEADER header;
        const size_t headerAt = static_cast<size_t>(dos.e_lfanew) + 4;
        if (headerAt + sizeof header > image.size())
            return "";
        std::memcpy(&header, image.data() + headerAt, sizeof header);
        const size_t sectionsAt = headerAt + sizeof header + header.SizeOfOptionalHeader;
        const size_t symbolsAt = header.PointerToSymbolTable;
        const size_t stringsAt = symbolsAt + static_cast<size_t>(header.NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
        if (symbolsAt == 0 || stringsAt > image.size())
            return "";
        for (DWORD i = 0; i < header.NumberOfSymbols; ++i) {
            IMAGE_SYMBOL symbol;
            std::memcpy(&symbol, image.data() + symbolsAt + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
            const DWORD auxiliary = symbol.NumberOfAuxSymbols;
            if (symbol.SectionNumber > 0 && symbol.SectionNumber <= header.NumberOfSections && ISFCN(symbol.Type)) {
                IMAGE_SECTION_HEADER section;
                std::memcpy(&section,
                            image.data() + sectionsAt + (symbol.SectionNumber - 1) * sizeof(IMAGE_SECTION_HEADER),
                            sizeof section);
                if (section.VirtualAddress + symbol.Value == rva)
                    return Demangled(NameOf(symbol, image, stringsAt));
            }
            i += auxiliary;
        }
        return "";
    }

    // Up to eight characters in the record itself, longer names in the string table.
    static std::string NameOf(const IMAGE_SYMBOL& symbol, const std::string& image, size_t stringsAt) {
        if (symbol.N.Name.Short == 0)
            return std::string(image.c_str() + stringsAt + symbol.N.Name.Long);
        const auto* shortName = reinterpret_cast<const char*>(symbol.N.ShortName);
        return std::string(shortName, strnlen(shortName, 8));
    }

    static std::string Demangled(const std::string& name) {
        int status = 0;
        char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        std::string result = status == 0 && plain ? plain : name;
        std::free(plain);
        return result.substr(0, result.find('('));
    }

    HANDLE process_;
    decltype(&NtQueryInformationThread) queryThread_ = nullptr;
};

struct ThreadLine {
    DWORD id;
    std::string name;
    double percent;  // of one core
};

struct CpuFigures {
    double percent = 0.0;  // of one core
    double usPerSample = 0.0;
    std::vector<ThreadLine> threads;  // busiest first
};

CpuFigures CpuOver(uint64_t processBefore, uint64_t processAfter, const std::map<DWORD, uint64_t>& threadsBefore,
                   const std::map<DWORD, uint64_t>& threadsAfter, const std::map<DWORD, std::string>& names,
                   const Window& window, size_t samples) {
    const double wallUs = CounterMicroseconds(window.end - window.start);
    CpuFigures figures;
    uint64_t threadsUsed = 0;
    for (const auto& [id, after] : threadsAfter) {
        auto before = threadsBefore.find(id);
        const uint64_t used = after - (before != threadsBefore.end() ? before->second : 0);
        threadsUsed += used;
        auto name = names.find(id);
        figures.threads.push_back({id, name != names.end() ? name->second : "", 100.0 * (used / 10.0) / wallUs});
    }
    // Wine answers GetProcessTimes for another process with zeros; the threads' sum stands in then
    // (a thread that ended within the window is missing from it).
    const double cpuUs = static_cast<double>(std::max(processAfter - processBefore, threadsUsed)) / 10.0;
    figures.percent = 100.0 * cpuUs / wallUs;
    figures.usPerSample = samples ? cpuUs / static_cast<double>(samples) : 0.0;
    std::sort(figures.threads.begin(), figures.threads.end(),
              [](const ThreadLine& a, const ThreadLine& b) { return a.percent > b.percent; });
    return figures;
}

// ---- runs ---------------------------------------------------------------------------------------

struct RunResult {
    bool ok = false;
    std::string failure;
    LatencyFigures latency;
    CpuFigures cpu;
};

std::wstring GeneratorScript(int rateHz) {
    // No blinks: every sample carries a gaze point to move to.
    return rateHz > 0 ? L"QVSIM_SCRIPT=generator on; rate " + std::to_wstring(rateHz) + L"; blink-interval 0"
                      : L"QVSIM_SCRIPT=generator off";
}

// The measured stretch of a running process: CPU before and after, the stamps' window between.
struct Measurement {
    Window window;
    uint64_t processBefore = 0;
    uint64_t processAfter = 0;
    std::map<DWORD, uint64_t> threadsBefore;
    std::map<DWORD, uint64_t> threadsAfter;
    std::map<DWORD, std::string> names;
};

Measurement Measure(const ChildProcess& process, int seconds) {
    Measurement m;
    m.threadsBefore = ThreadCpu(process.ProcessId());
    m.processBefore = ProcessCpu(process.Handle());
    m.window.start = Counter();
    Sleep(static_cast<DWORD>(seconds) * 1000);
    m.window.end = Counter();
    m.processAfter = ProcessCpu(process.Handle());
    m.threadsAfter = ThreadCpu(process.ProcessId());
    return m;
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

// What the stand-in's journal says about a thread, after its start function.
std::map<DWORD, std::string> ThreadNames(const ChildProcess& process) {
    std::map<DWORD, std::string> names;
    ThreadStartNames starts(process.Handle());
    for (const auto& [id, time] : ThreadCpu(process.ProcessId()))
        names[id] = starts.NameOf(id);
    for (const auto& [id, role] : StandInThreadNames(process.ProcessId()))
        names[id] += (names[id].empty() ? "" : ": ") + role;
    return names;
}

RunResult Finish(const StampSectionOwner& stamps, const Measurement& m) {
    RunResult result;
    result.ok = true;
    result.latency = PairStamps(stamps.Read(latency::SampleCallback), stamps.Read(latency::MoveInjected), m.window);
    result.cpu = CpuOver(m.processBefore, m.processAfter, m.threadsBefore, m.threadsAfter, m.names, m.window,
                         result.latency.samples);
    return result;
}

// Clean product key with the settings that let most samples move the pointer: no dead area, and no
// pause after a "user move" (Wine's pointer reads snap back to the X pointer, which looks like one).
class BenchmarkProductKey {
public:
    BenchmarkProductKey() {
        RegDeleteTreeW(HKEY_CURRENT_USER, programtest::kProductKey.c_str());
        const std::wstring& key = programtest::kProductKey;
        programtest::AnswerScreenSizeQuestions();
        TestRegistryKey::SetText(key, L"UpdateServer", L"127.0.0.1");
        TestRegistryKey::SetText(key, L"CurrentUserProfile", L"default");
        TestRegistryKey::SetText(key, L"AvailableUserProfiles", L"default");
        TestRegistryKey::SetDword(key, L"Config_1_4_Imported", 1);
        TestRegistryKey::SetDword(key + L"\\default", L"MouseMoveDeadArea", 0);
        TestRegistryKey::SetDword(key + L"\\default", L"MouseIdleDelay", 0);
        // The start-up calibration's wizard would hold the pointer still.
        TestRegistryKey::SetDword(key + L"\\default", L"StartupCalibration", 0);
    }
    ~BenchmarkProductKey() { RegDeleteTreeW(HKEY_CURRENT_USER, programtest::kProductKey.c_str()); }
    BenchmarkProductKey(const BenchmarkProductKey&) = delete;
    BenchmarkProductKey& operator=(const BenchmarkProductKey&) = delete;
};

// rateHz 0: the generator off, the program idle but tracking.
RunResult RunProgram(int rateHz, int seconds, int run) {
    RunResult result;
    StampSectionOwner stamps(run);
    if (!stamps.IsValid())
        return {false, "no shared section"};
    BenchmarkProductKey key;
    TempFolder temp(L"tessivo-latency");
    ChildProcess program;
    const std::wstring environment =
        temp.TempEnvironment() + L"\n" + stamps.Environment() + L"\n" + GeneratorScript(rateHz);
    if (!program.Start(L"Tessivo.exe", L"", environment))
        return {false, "Tessivo.exe did not start"};
    const std::string log = programtest::WaitForLog(temp, "ET Status Changed: The eye tracker is working.");
    if (log.find("The eye tracker is working.") == std::string::npos)
        return {false, "the program did not reach tracking"};
    if (rateHz > 0 && !WaitForSamples(stamps, program))
        return {false, "no samples arrived"};
    Sleep(kSettleMs);

    Measurement m = Measure(program, seconds);
    m.names = ThreadNames(program);
    if (!programtest::PostQuitWhenQueueExists(program) || program.Wait(30000) != 0)
        return {false, "the program did not quit cleanly"};
    return Finish(stamps, m);
}

// withMoves false: an empty callback, which leaves the stand-in library's own cost.
RunResult RunBaseline(int rateHz, int seconds, int run, bool withMoves) {
    StampSectionOwner stamps(run);
    if (!stamps.IsValid())
        return {false, "no shared section"};
    ChildProcess baseline;
    const int lifetime = seconds + static_cast<int>(kSettleMs / 1000) + 10;
    const std::wstring arguments = std::to_wstring(lifetime) + (withMoves ? L" move" : L" none");
    if (!baseline.Start(L"latency_baseline.exe", arguments, stamps.Environment() + L"\n" + GeneratorScript(rateHz)))
        return {false, "latency_baseline.exe did not start"};
    if (!WaitForSamples(stamps, baseline))
        return {false, "no samples arrived"};
    Sleep(kSettleMs);
    Measurement m = Measure(baseline, seconds);
    m.names = ThreadNames(baseline);
    if (baseline.Wait(static_cast<DWORD>(lifetime) * 1000 + 30000) != 0)
        return {false, "the baseline failed"};
    return Finish(stamps, m);
}

// ---- report -------------------------------------------------------------------------------------

void PrintThreads(const char* title, const CpuFigures& cpu) {
    std::printf("    %s, threads above 0.05 %%:\n", title);
    for (const ThreadLine& line : cpu.threads) {
        if (line.percent < 0.05)
            break;
        std::printf("      %6lu %6.2f %%  %s\n", line.id, line.percent, line.name.c_str());
    }
}

std::string LatencyText(const RunResult& r) {
    if (!r.ok)
        return "failed: " + r.failure;
    if (r.latency.moves == 0)
        return "no moves (" + std::to_string(r.latency.samples) + " samples)";
    char text[128];
    std::snprintf(text, sizeof text, "%7.0f %7.0f  (%zu moves / %zu samples)", r.latency.medianUs, r.latency.p99Us,
                  r.latency.moves, r.latency.samples);
    return text;
}

std::string CpuText(const RunResult& r) {
    if (!r.ok)
        return "failed: " + r.failure;
    char text[96];
    std::snprintf(text, sizeof text, "%5.2f %% of a core, %6.1f us/sample", r.cpu.percent, r.cpu.usPerSample);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int seconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
    std::printf("latency_benchmark: %d s per run\n\n", seconds);
    int run = 0;

    const RunResult idle = RunProgram(0, seconds, ++run);
    std::printf("Tessivo, generator off: %s\n", CpuText(idle).c_str());
    if (idle.ok)
        PrintThreads("Tessivo", idle.cpu);
    std::fflush(stdout);

    for (int rate : kRates) {
        const RunResult program = RunProgram(rate, seconds, ++run);
        const RunResult direct = RunBaseline(rate, seconds, ++run, true);
        const RunResult standIn = RunBaseline(rate, seconds, ++run, false);
        std::printf("\n%d Hz  callback -> SendInput, median and p99 in us\n", rate);
        std::printf("  Tessivo            %s\n", LatencyText(program).c_str());
        std::printf("  direct baseline    %s\n", LatencyText(direct).c_str());
        if (program.ok && direct.ok && program.latency.moves && direct.latency.moves)
            std::printf("  p99 over baseline  %.0f us (goal: at most 1000 us at 250 Hz)\n",
                        program.latency.p99Us - direct.latency.p99Us);
        std::printf("  CPU  Tessivo              %s\n", CpuText(program).c_str());
        std::printf("       stand-in library alone %s\n", CpuText(standIn).c_str());
        std::printf("       direct baseline      %s\n", CpuText(direct).c_str());
        if (program.ok)
            PrintThreads("Tessivo", program.cpu);
        if (standIn.ok)
            PrintThreads("stand-in alone", standIn.cpu);
        std::fflush(stdout);
    }
    return 0;
}
