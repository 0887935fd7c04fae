#include "support/ChildProcess.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Environment block with the given "NAME=value" entries (separated by '\n') overriding the
// current ones.
std::vector<wchar_t> BuildEnvironment(const std::wstring& extra) {
    std::map<std::wstring, std::wstring, std::less<>> entries;
    auto addEntry = [&](const std::wstring& entry) {
        size_t eq = entry.find(L'=', 1);
        if (eq != std::wstring::npos)
            entries[entry.substr(0, eq)] = entry.substr(eq + 1);
    };
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1)
            addEntry(p);
        FreeEnvironmentStringsW(block);
    }
    size_t start = 0;
    while (start < extra.size()) {
        size_t end = extra.find(L'\n', start);
        if (end == std::wstring::npos)
            end = extra.size();
        addEntry(extra.substr(start, end - start));
        start = end + 1;
    }
    std::vector<wchar_t> result;
    for (const auto& [name, value] : entries) {
        std::wstring line = name + L"=" + value;
        result.insert(result.end(), line.begin(), line.end());
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

}  // namespace

std::wstring TestProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

ChildProcess::~ChildProcess() {
    if (info_ && WaitForSingleObject(info_.Process(), 0) == WAIT_TIMEOUT)
        TerminateProcess(info_.Process(), 99);
}

bool ChildProcess::Start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& extraEnvironment,
                         int showCommand) {
    std::wstring path = TestProgramFolder() + exe;
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    std::vector<wchar_t> environment = BuildEnvironment(extraEnvironment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    // Under Wine a new process now and then ends before it has started: the Wine server closes its
    // connection while it loads, and CreateProcessW fails with ERROR_INTERNAL_ERROR. Measured
    // between two trivial programs as well, about once in ten thousand starts under load; Windows
    // does not fail a start so. That failure alone is tried again, and said, so a run shows it.
    constexpr int kStartsTried = 3;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), nullptr, &startup, info_.Put()))
            return true;
        const DWORD error = GetLastError();
        std::fwprintf(stderr, L"CreateProcessW of %ls failed: error %lu\n", path.c_str(), error);
        if (error != ERROR_INTERNAL_ERROR || attempt == kStartsTried)
            return false;
    }
}

int ChildProcess::Wait(DWORD milliseconds) {
    if (WaitForSingleObject(info_.Process(), milliseconds) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.Process(), &code);
    return static_cast<int>(code);
}

void ChildProcess::Kill() {
    TerminateProcess(info_.Process(), 99);
    WaitForSingleObject(info_.Process(), 5000);
}
