/*
 * Finds Linux processes by name and Wine prefix and reads their CPU time, memory and threads from
 * the text files of /proc. Every lookup goes through ReadProcFile, which yields an empty string
 * when a file cannot be opened, so a process that has ended gives "not found", an invalid time or
 * 0 instead of an error. Nothing is cached: each call reads /proc afresh, and callers pass the pid
 * found earlier to the reading functions.
 */
#include "ProcCounters.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/UniqueHandle.h"

namespace proc {

namespace {

// Widens byte by byte, which is enough for the ASCII names and digits used here.
std::wstring ProcPath(const std::string& path) {
    return L"Z:\\proc\\" + std::wstring(path.begin(), path.end());
}

// Files in /proc report no size: read until the end.
std::string ReadProcFile(const std::string& path) {
    UniqueFile file(CreateFileW(ProcPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    std::string text;
    if (!file)
        return text;
    char buffer[16384];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

std::vector<std::string> NumericEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ProcPath(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Keeps process or thread ids only: "self", "." and ".." drop out. Digits also survive the
        // narrowing below unchanged.
        const std::wstring name = found.cFileName;
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            names.emplace_back(name.begin(), name.end());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The name between the parentheses of a stat line, and the fields after it.
bool SplitStat(const std::string& stat, std::string& name, std::vector<std::string>& fields) {
    const size_t open = stat.find('(');
    // The last parenthesis ends the name, since a name may itself hold blanks and parentheses: "12
    // (a) b) S 1" gives the name "a) b" and the fields "S", "1".
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return true;
}

// utime and stime are the 14th and 15th fields of stat, the 12th and 13th after the name.
uint64_t CpuTicksOf(const std::vector<std::string>& fields) {
    if (fields.size() < 13)
        return 0;
    // The first field after the name is the third of the line, so field n sits at index n - 3.
    // With 250 and 50 the sum is 300 ticks, 3 seconds.
    return std::strtoull(fields[11].c_str(), nullptr, 10) + std::strtoull(fields[12].c_str(), nullptr, 10);
}

std::string NameOf(const std::string& pid) {
    std::string name = ReadProcFile(pid + "\\comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

bool EnvironmentHolds(const std::string& pid, const std::string& entry) {
    // The NUL on both sides makes the match a whole entry, so a prefix "/a" does not match "/a/b".
    // The first entry has no NUL before it and needs the second test.
    const std::string environment = ReadProcFile(pid + "\\environ");
    // Entries are separated by NUL characters.
    return environment.find(std::string(1, '\0') + entry + '\0') != std::string::npos ||
           environment.compare(0, entry.size() + 1, entry + '\0') == 0;
}

}  // namespace

// "WINEPREFIX=..." of this process; empty when it has none.
std::string PrefixEntry() {
    wchar_t prefix[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    // A value too long for the buffer returns the size needed and counts as no prefix.
    if (length == 0 || length >= MAX_PATH)
        return {};
    const std::wstring wide(prefix, length);
    return "WINEPREFIX=" + std::string(wide.begin(), wide.end());
}

UnixPid FindInThisPrefix(const std::string& image) {
    // "gaze_benchmark.exe" is compared as "gaze_benchmark.".
    const std::string name = image.substr(0, 15);
    const std::string prefix = PrefixEntry();
    if (prefix.empty())
        return 0;
    UnixPid found = 0;
    for (const std::string& pid : NumericEntries("")) {
        if (NameOf(pid) != name || !EnvironmentHolds(pid, prefix))
            continue;
        if (found != 0)
            return 0;
        found = std::strtoul(pid.c_str(), nullptr, 10);
    }
    return found;
}

UnixPid FindWineServer() {
    // Debian names the 64-bit server wineserver64.
    const UnixPid server = FindInThisPrefix("wineserver64");
    return server != 0 ? server : FindInThisPrefix("wineserver");
}

Times ReadTimes(UnixPid pid) {
    std::string name;
    std::vector<std::string> fields;
    // The field count is checked here because CpuTicksOf returns 0 for a short line, which would
    // look like a valid time.
    if (pid == 0 || !SplitStat(ReadProcFile(std::to_string(pid) + "\\stat"), name, fields) || fields.size() < 13)
        return {};
    return {CpuTicksOf(fields), true};
}

uint64_t ResidentKb(UnixPid pid) {
    std::istringstream status(ReadProcFile(std::to_string(pid) + "\\status"));
    for (std::string line; std::getline(status, line);) {
        // The number parser skips the blanks after the label and stops before "kB".
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

std::vector<ThreadTimes> ReadThreads(UnixPid pid) {
    std::vector<ThreadTimes> threads;
    const std::string tasks = std::to_string(pid) + "\\task";
    for (const std::string& id : NumericEntries(tasks)) {
        std::string name;
        std::vector<std::string> fields;
        // A thread that ended since the listing is left out.
        if (SplitStat(ReadProcFile(tasks + "\\" + id + "\\stat"), name, fields))
            threads.push_back({std::strtoul(id.c_str(), nullptr, 10), name, CpuTicksOf(fields)});
    }
    return threads;
}

}  // namespace proc
