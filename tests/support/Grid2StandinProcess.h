// The stand-in Grid 2 (standins/grid2/Grid2Standin.h) as a process of its own, for tests of The
// Grid 2 support: its files go to a documents folder the test chooses, its window to a screen
// rectangle, and the clicks its cells received are read back from its record file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

class Grid2StandinProcess {
public:
    struct Click {
        uint64_t tick = 0;
        std::string grid;
        int column = 0;  // from 1; 0 for a click outside every cell
        int row = 0;
        POINT at{};  // screen coordinates
    };

    Grid2StandinProcess(std::filesystem::path documents, const RECT& rect);
    // Ends the program.
    ~Grid2StandinProcess();
    Grid2StandinProcess(const Grid2StandinProcess&) = delete;
    Grid2StandinProcess& operator=(const Grid2StandinProcess&) = delete;

    // Starts the program with a script and waits until its window is shown.
    bool Start(const std::wstring& script);
    HWND Window() const { return window_; }
    // Ends the program, as when the user closes The Grid 2.
    void Stop() { process_.Kill(); }
    // Runs commands in the running program; true when all were done.
    bool Command(const std::wstring& script);

    // Every click (and miss) so far, oldest first.
    std::vector<Click> Clicks() const;
    bool WaitForClicks(size_t count, DWORD timeoutMs) const;

private:
    std::filesystem::path documents_;
    RECT rect_;
    TempFolder folder_;
    ChildProcess process_;
    HWND window_ = nullptr;
};
