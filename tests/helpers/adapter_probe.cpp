// Loads the tracker adapter in a process of its own, for the tests of finding and checking the
// tracker library: a library stays loaded once loaded, so every variant needs a fresh process.
//
//   adapter_probe.exe --out <file> [--folder <fallback folder>] [--registry <HKCU key> | --installed]
//                     [--scenario load|status|optional]
//
// --folder (without a trailing backslash, which would escape the closing quote) and --registry point the adapter at a
// folder and a key of the test's own; --installed keeps the program's own places (HKLM "Software\Norvale", then the
// program's folder). Writes "key=value" lines to the out file: result, state, library (the loaded file) and what the
// scenario found. The exit code is 0 when the file was written.
#include <windows.h>

#include <cstdio>
#include <string>

#include "standins/quarvel/QuarvelSimControl.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerQvl.h"
#include "tracking/QuarvelLibrary.h"

namespace {

struct Options {
    std::wstring out;
    std::wstring folder;
    std::wstring registryKey;
    bool installed = false;
    std::wstring scenario = L"load";
};

Options ParseOptions(int argc, wchar_t** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring name = argv[i];
        std::wstring value = argv[i + 1];
        if (name == L"--out")
            options.out = value;
        else if (name == L"--folder")
            options.folder = value.empty() || value.back() == L'\\' ? value : value + L"\\";
        else if (name == L"--registry")
            options.registryKey = value;
        else if (name == L"--scenario")
            options.scenario = value;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--installed")
            options.installed = true;
    }
    return options;
}

std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

class Report {
public:
    void Add(const std::string& key, const std::string& value) { text_ += key + "=" + value + "\n"; }
    void Add(const std::string& key, double value) {
        char number[64];
        std::snprintf(number, sizeof number, "%g", value);
        Add(key, std::string(number));
    }
    bool Write(const std::wstring& path) const {
        FILE* file = _wfopen(path.c_str(), L"wb");
        if (!file)
            return false;
        bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
        return std::fclose(file) == 0 && written;
    }

private:
    std::string text_;
};

// Keeps the result of initialize, which the manager calls when it takes the adapter.
class ProbeAdapter : public EyeTrackerQvlNG {
public:
    using EyeTrackerQvlNG::EyeTrackerQvlNG;
    int32_t initialize() override { return result = EyeTrackerQvlNG::initialize(); }
    int32_t result = -1;
};

// The stand-in's test controls, from the library the adapter loaded.
QvSimCommandFunction gCommand = nullptr;

std::string SimCommand(const char* script) {
    if (!gCommand)
        return "error no stand-in";
    char answer[65536];
    gCommand(script, answer, sizeof answer);
    return answer;
}

// The functions of the journal, comma-separated.
std::string JournalFunctions() {
    std::string journal = SimCommand("journal");
    std::string functions;
    size_t line = journal.find('\n');
    while (line != std::string::npos) {
        size_t end = journal.find('\n', line + 1);
        std::string entry = journal.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
        size_t call = entry.find(' ', entry.find(' ') + 1);
        if (call != std::string::npos) {
            std::string function = entry.substr(call + 1, entry.find('(') - call - 1);
            functions += (functions.empty() ? "" : ",") + function;
        }
        line = end;
    }
    return functions;
}

// A sample with a status record through the whole chain: the library's thread, the adapter's
// conversion with its sign factors, the manager's buffer.
void StatusScenario(EyeTracker& manager, EyeTrackerQvlNG& adapter, HMODULE library, Report& report) {
    auto push =
        reinterpret_cast<QvSimPushSampleFunction>(reinterpret_cast<void*>(GetProcAddress(library, "qvsim_PushSample")));
    auto wait = reinterpret_cast<QvSimWaitDeliveredFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "qvsim_WaitDelivered")));
    auto start = reinterpret_cast<decltype(&qv_Start)>(reinterpret_cast<void*>(GetProcAddress(library, "qv_Start")));
    if (!push || !wait || !start)
        return;
    SimCommand("generator off");
    report.Add("start", std::to_string(start()));
    report.Add("connect", std::to_string(adapter.connect()));
    adapter.registerCallbacks();
    QvSample sample{};
    sample.timestamp = 1000;
    QvTrackingStatus status{};
    status.timestamp = 1000;
    status.leftEye = QvEyeStatus{0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    push(&sample, &status);
    report.Add("delivered", std::to_string(wait(5000)));
    TrackingStatus converted = manager.GetTrackingStatus();
    report.Add("position.x", converted.left.relativePosition.x);
    report.Add("position.y", converted.left.relativePosition.y);
    report.Add("position.z", converted.left.relativePosition.z);
    report.Add("rating.x", converted.left.positionRating.x);
    report.Add("rating.y", converted.left.positionRating.y);
    report.Add("rating.z", converted.left.positionRating.z);
    SimCommand("stop-server");
}

// A library without the optional functions: every operation that needs one reports failure
// instead of calling a null pointer, and shutdown skips qv_Quit.
void OptionalScenario(EyeTrackerQvlNG& adapter, Report& report) {
    report.Add("calibrate", std::to_string(adapter.calibrate(5)));
    report.Add("abortCalibration", std::to_string(adapter.abortCalibration()));
    report.Add("acceptCalibrationPoint", std::to_string(adapter.acceptCalibrationPoint()));
    report.Add("getCalibrationStatus", std::to_string(adapter.getCalibrationStatus()));
    report.Add("saveCalibration", std::to_string(adapter.saveCalibration(StringW(L"Tessivo_A"))));
    report.Add("loadCalibration", std::to_string(adapter.loadCalibration(StringW(L"Tessivo_A"))));
    report.Add("setTrackingMode", std::to_string(adapter.setTrackingMode(1)));
    report.Add("serial", std::to_string(adapter.getSerialNumber().length));
    int64_t timestamp = 0;
    report.Add("getTimestamp", std::to_string(adapter.getTimestamp(&timestamp)));
    SimCommand("clear-journal");
    adapter.shutdown();
    report.Add("shutdown", JournalFunctions());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options = ParseOptions(argc, argv);
    if (options.out.empty())
        return 2;

    TrackerAdapterSetup setup;
    EyeTracker manager;
    setup.manager = &manager;
    setup.startConnection = false;
    // Whatever server a scenario starts is the stand-in's own; shutdown must not end others.
    setup.serverProcessName = L"adapter-probe-no-server.exe";
    if (!options.installed) {
        setup.library.registryRoot = HKEY_CURRENT_USER;
        setup.library.registryKey =
            options.registryKey.empty() ? L"Software\\TessivoTests\\NoSuchKey" : options.registryKey;
        setup.library.fallbackFolder = options.folder;
    }
    // The manager owns the adapter from here on, as in the program.
    auto* adapter = manager.SetApi(std::make_unique<ProbeAdapter>(setup));

    Report report;
    int32_t result = adapter->result;
    report.Add("result", std::to_string(result));
    report.Add("state", std::to_string(manager.GetState()));
    HMODULE library = GetModuleHandleW(kQvLibraryFileName);
    report.Add("library", library ? Narrow(ModulePath(library)) : std::string());
    if (library)
        gCommand =
            reinterpret_cast<QvSimCommandFunction>(reinterpret_cast<void*>(GetProcAddress(library, "qvsim_Command")));

    if (result == EyeTrackerNorvale::kInitialized && options.scenario == L"status")
        StatusScenario(manager, *adapter, library, report);
    else if (result == EyeTrackerNorvale::kInitialized && options.scenario == L"optional")
        OptionalScenario(*adapter, report);
    return report.Write(options.out) ? 0 : 1;
}
