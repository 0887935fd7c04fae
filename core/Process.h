// Finding and ending other processes by image name and id (the tracker server).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/UniqueHandle.h"

// The id of the first running process whose image file name (without folder) equals exeName,
// compared without regard to case; 0 when none does or the processes cannot be listed. When
// process is given it receives an open handle on the match (the caller closes it), or null.
uint32_t FindProcessByName(const wchar_t* exeName, HANDLE* process);

// A handle for querying the process, also after it ended: the full query right first, else the
// limited one, which is still granted where the full one is refused (a process of higher integrity).
// Null when neither is.
UniqueKernelHandle OpenProcessForQuery(DWORD processId);

// The first top-level window, in Z order, of the process that accept takes; null when none is.
HWND FindProcessWindow(DWORD processId, const std::function<bool(HWND window)>& accept);

// Ends the process with exit code 0; does nothing when it cannot be opened for that.
void TerminateProcessById(uint32_t processId);
