#include "support/QuarvelSim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/ModuleFiles.h"

namespace {

// Gives null when the module lacks the export, so callers test the pointer before they use it. The
// step through void* keeps compilers from warning about a cast between unrelated function types.
template <typename Function>
Function Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

// With a path given, the altered search makes Windows look for the library's own dependencies in
// the library's folder instead of the program's. Windows defines that flag for absolute paths
// only.
QuarvelSim::QuarvelSim(const std::wstring& path)
    : library_(path.empty() ? LoadLibraryBesideProgram(kQvLibraryFileName)
                            : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
    if (!library_)
        return;
// The name serves both as the member of qv and as the export's text, and decltype takes the
// pointer type from the member. The optional argument is not used here: a missing export just
// leaves a null pointer.
#define QV_BIND(name, optional) qv.name = Bind<decltype(qv.name)>(library_.Get(), #name);
    QV_FUNCTIONS(QV_BIND)
#undef QV_BIND
    command_ = Bind<QvSimCommandFunction>(library_.Get(), "qvsim_Command");
    push_ = Bind<QvSimPushSampleFunction>(library_.Get(), "qvsim_PushSample");
    waitDelivered_ = Bind<QvSimWaitDeliveredFunction>(library_.Get(), "qvsim_WaitDelivered");
}

std::string QuarvelSim::Command(const std::string& script) {
    if (!command_)
        return "error the stand-in is not loaded";
    // The vector starts zeroed, so a call that writes nothing reads back as an empty string.
    std::vector<char> answer(1 << 20);
    int32_t length = command_(script.c_str(), answer.data(), static_cast<int32_t>(answer.size()));
    // A length equal to the buffer size already counts as cut, because the terminating zero needs
    // a place too. The test is marked failed, but the text is still returned.
    if (length >= static_cast<int32_t>(answer.size()))
        ADD_FAILURE() << "answer cut: " << length << " bytes";
    return std::string(answer.data());
}

void QuarvelSim::Run(const std::string& script) {
    std::string answer = Command(script);
    // rfind with position 0 can match only at the start, so this is a prefix test. EXPECT lets the
    // test go on after a refused script.
    EXPECT_EQ(answer.rfind("ok", 0), 0u) << script << " -> " << answer;
}

std::string QuarvelSim::Status(const std::string& key) {
    std::istringstream in(Command("status"));
    std::string item;
    while (in >> item) {
        // The "=" belongs to the match, so asking for "rate" does not find "rates=5". Items are
        // split at white space, so a value ends at its first space.
        if (item.rfind(key + "=", 0) == 0)
            return item.substr(key.size() + 1);
    }
    return {};
}

bool QuarvelSim::Push(const QvSample& sample, const QvTrackingStatus* status) {
    // False covers both a library that is not loaded and a sample that was refused.
    return push_ && push_(&sample, status) == kQvOk;
}

bool QuarvelSim::WaitDelivered(DWORD timeoutMs) {
    return waitDelivered_ && waitDelivered_(timeoutMs) == kQvOk;
}

std::vector<JournalEntry> QuarvelSim::Journal() {
    std::vector<JournalEntry> entries;
    std::istringstream lines(Command("journal"));
    std::string line;
    std::getline(lines, line);  // "ok"
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        JournalEntry entry;
        std::string call;
        in >> entry.sequence >> entry.threadId;
        // Reads to the end of the line instead of word by word, since arguments may contain
        // spaces.
        std::getline(in >> std::ws, call);
        size_t open = call.find('(');
        entry.function = call.substr(0, open);
        // Takes what lies between the first "(" and the line's last character, which is taken to
        // be ")". For "f(1, 2)" open is 1 and the size 7, so 4 characters from position 2 give "1,
        // 2". Without "(" the whole text is the function name.
        if (open != std::string::npos && call.size() > open + 1)
            entry.arguments = call.substr(open + 1, call.size() - open - 2);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> QuarvelSim::Functions(uint64_t after) {
    std::vector<std::string> functions;
    for (const JournalEntry& entry : Journal()) {
        // Strictly greater, so a LastSequence() taken before an action selects the calls that came
        // after it.
        if (entry.sequence > after)
            functions.push_back(entry.function);
    }
    return functions;
}

std::vector<std::string> QuarvelSim::ArgumentsOf(const std::string& function) {
    std::vector<std::string> arguments;
    for (const JournalEntry& entry : Journal()) {
        if (entry.function == function)
            arguments.push_back(entry.arguments);
    }
    return arguments;
}

uint64_t QuarvelSim::LastSequence() {
    std::vector<JournalEntry> entries = Journal();
    return entries.empty() ? 0 : entries.back().sequence;
}

bool QuarvelSim::StartAndConnect() {
    if (!qv.qv_Start)
        return false;
    const int32_t started = qv.qv_Start();
    // A server that already runs counts as started. When the start fails otherwise, connecting is
    // not tried and -1 stands in for its result in the message.
    const int32_t connected = started == kQvOk || started == kQvServerAlreadyRunning ? qv.qv_Connect() : -1;
    if (connected != kQvOk)
        std::fprintf(stderr, "qv_Start answered %d, qv_Connect %d\n", static_cast<int>(started),
                     static_cast<int>(connected));
    return connected == kQvOk;
}

QvSample MakeQvSample(int64_t timestamp, double x, double y) {
    QvSample sample{};
    sample.timestamp = timestamp;
    // The right eye's point lies 2.0 beyond the left one: x = 100 gives 100 and 102, with a mean
    // of 101.
    sample.leftEye = QvEyeSample{x, y, 3.4, -31.5, 10.0, 600.0};
    sample.rightEye = QvEyeSample{x + 2.0, y, 3.5, 31.5, 10.0, 601.0};
    return sample;
}

std::string AskSimPipe(DWORD processId, const std::string& request) {
    const std::wstring name = kQvSimPipePrefix + std::to_wstring(processId);
    // The pipe appears with the library's first call; until then there is nothing to wait on.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    // WaitNamedPipeW returns at once while no such pipe exists; its 100 ms apply only when all
    // instances are busy. The Sleep below keeps the loop from spinning in the first case.
    while (!WaitNamedPipeW(name.c_str(), 100)) {
        if (GetTickCount64() >= deadline)
            return "no pipe";
        Sleep(20);
    }
    UniqueFile pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!pipe)
        return "cannot open, error " + std::to_string(GetLastError());
    // A client end opens in byte mode, and TransactNamedPipe fails unless the end reads messages.
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr);
    std::string answer(kQvSimMaxPipeAnswerBytes, '\0');
    DWORD read = 0;
    // An answer longer than the buffer also fails here, with ERROR_MORE_DATA, and comes back as
    // the failure text.
    if (!TransactNamedPipe(pipe.Get(), const_cast<char*>(request.data()), static_cast<DWORD>(request.size()),
                           answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr))
        return "transact failed, error " + std::to_string(GetLastError());
    answer.resize(read);
    return answer;
}

namespace {

// A number of the stand-in's status ("... name=value ..."); 0 when it is not there.
uint64_t SimStatusValue(DWORD processId, const std::string& name) {
    const std::string status = AskSimPipe(processId, "status");
    // The leading space keeps "rate" from matching inside a longer name. In "ok rate=60" the match
    // is at 2, and 2 + 4 + 2 = 8 is where "60" begins. AskSimPipe's failure texts hold no such
    // item and give 0.
    const size_t at = status.find(" " + name + "=");
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + name.size() + 2, nullptr, 10);
}

}  // namespace

bool WaitForSimGazeMs(DWORD processId, DWORD ms, DWORD slackMs) {
    const uint64_t rate = SimStatusValue(processId, "rate");
    if (rate == 0)
        return false;
    // Rounds up to whole samples: at a rate of 60, 20 ms are 1.2 samples, and (1200 + 999) / 1000
    // asks for 2.
    const uint64_t due = SimStatusValue(processId, "delivered") + (rate * ms + 999) / 1000;
    const ULONGLONG deadline = GetTickCount64() + ms + slackMs;
    for (;;) {
        if (SimStatusValue(processId, "delivered") >= due)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(20);
    }
}
