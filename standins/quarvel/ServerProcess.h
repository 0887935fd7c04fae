// The stand-in server program, started from the library's own folder. The simulated connection
// exists only while this process runs, as a real one needs its server.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/UniqueHandle.h"
#include "standins/quarvel/QuarvelSimControl.h"

class ServerProcess {
public:
    // kQvOk when started, kQvServerAlreadyRunning when the process started earlier still runs,
    // kQvCannotStartServer when the program is missing or cannot be started.
    std::int32_t Start();
    bool IsRunning() const;
    // 0 when no server runs.
    DWORD ProcessId() const;
    // Whether the server's window was asked to close since it started.
    bool WindowClosed() const;
    // Ends the process and waits for it.
    void Stop();
    // The program file in the library's folder that Start runs; tests give each run a copy of
    // its own, so no test ends another test's server.
    void SetFileName(const std::wstring& name) { fileName_ = name.empty() ? kQvSimServerFileName : name; }

private:
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
    std::wstring fileName_ = kQvSimServerFileName;
};
