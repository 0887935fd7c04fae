// Starts a program of the build folder as a child process and waits for it, for tests that need a
// process of their own (start-up, crash dumps, log files, stand-in libraries).
#pragma once

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // exe is a file name in the test program's own folder; environment entries "NAME=value"
    // are added to (or replace) the current environment.
    bool Start(const std::wstring& exe, const std::wstring& arguments = L"", const std::wstring& extraEnvironment = L"",
               int showCommand = SW_SHOWNORMAL);
    // The exit code, or -1 when the process did not end within the time.
    int Wait(DWORD milliseconds);
    void Kill();

    DWORD ProcessId() const { return info_.ProcessId(); }
    DWORD MainThreadId() const { return info_.ThreadId(); }
    HANDLE Handle() const { return info_.Process(); }

private:
    UniqueProcessInformation info_;
};

std::wstring TestProgramFolder();
