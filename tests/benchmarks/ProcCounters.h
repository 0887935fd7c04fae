// CPU and memory of Linux processes as the operating system counts them, read through Wine's Z:
// drive from /proc. Under Wine a program's threads include the host's own (the software
// rasteriser's among them), which the Windows calls of the process do not report, and much of a
// program's cost is work the Wine server does on its behalf: both are counted here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace proc {

// A Linux process id; 0 when none was found.
using UnixPid = unsigned long;

// The one Linux process of this Wine prefix (its WINEPREFIX is ours) whose name, as /proc shows
// it (cut to 15 characters), is image; 0 when there is none or more than one. (Wine keeps a
// program's Windows environment out of its Linux one, so nothing finer tells processes apart.)
UnixPid FindInThisPrefix(const std::string& image);
// The Wine server of this process's prefix.
UnixPid FindWineServer();

struct Times {
    uint64_t cpuTicks = 0;  // user plus system time, in clock ticks (kTicksPerSecond)
    bool valid = false;
};
inline constexpr double kTicksPerSecond = 100.0;  // Linux's USER_HZ

Times ReadTimes(UnixPid pid);
// Resident memory in kB; 0 when unknown.
uint64_t ResidentKb(UnixPid pid);

struct ThreadTimes {
    unsigned long id;
    std::string name;
    uint64_t cpuTicks;
};
// Every thread of the process with its name and time.
std::vector<ThreadTimes> ReadThreads(UnixPid pid);

}  // namespace proc
