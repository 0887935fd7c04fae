/*
 * Looks up processes by image name and top-level windows by owning process, and ends processes by
 * id. The name search takes a list of process ids, opens each in turn for querying and compares
 * its image's file name, so a process that ended meanwhile or refuses to open is passed over. The
 * window search passes a record on the stack through EnumWindows to a callback, which stores the
 * match there.
 */
#include "core/Process.h"

#include <psapi.h>

#include <cwchar>
#include <vector>

#include "core/UniqueHandle.h"

namespace {

// Every process id, or an empty list when the listing fails. The buffer grows until the
// listing no longer fills it, since a full buffer may have cut the list short.
std::vector<DWORD> ListProcessIds() {
    // Room for 1024 ids at first; a listing that fills all 4096 bytes is asked for again with
    // 8192.
    std::vector<DWORD> ids(4096 / sizeof(DWORD));
    for (;;) {
        DWORD bytes = 0;
        DWORD capacity = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!K32EnumProcesses(ids.data(), capacity, &bytes))
            return {};
        if (bytes < capacity) {
            ids.resize(bytes / sizeof(DWORD));
            return ids;
        }
        ids.resize(ids.size() * 2);
    }
}

bool ImageNameIs(HANDLE process, const wchar_t* exeName) {
    wchar_t path[MAX_PATH];
    DWORD length = K32GetProcessImageFileNameW(process, path, MAX_PATH);
    if (length == 0)
        return false;
    // The path comes in device form, without a drive letter, so only the part after the last
    // backslash can be compared.
    const wchar_t* separator = wcsrchr(path, L'\\');
    const wchar_t* fileName = separator ? separator + 1 : path;
    return _wcsicmp(fileName, exeName) == 0;
}

struct WindowSearch {
    DWORD processId;
    // A reference to the caller's function, good only because EnumWindows returns after its last
    // callback.
    const std::function<bool(HWND)>& accept;
    HWND found;
};

BOOL CALLBACK TakeProcessWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The owner is compared first, so accept sees only windows of the wanted process. TRUE
    // continues the enumeration, FALSE ends it.
    if (owner != search->processId || !search->accept(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

UniqueKernelHandle OpenProcessForQuery(DWORD processId) {
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process)
        process.Reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process;
}

uint32_t FindProcessByName(const wchar_t* exeName, HANDLE* process) {
    if (process)
        *process = nullptr;
    if (!exeName)
        return 0;
    for (DWORD id : ListProcessIds()) {
        // Id 0 is the system's idle process, which cannot be opened.
        if (id == 0)
            continue;
        UniqueKernelHandle candidate = OpenProcessForQuery(id);
        if (!candidate || !ImageNameIs(candidate.Get(), exeName))
            continue;
        // Ownership passes to the caller here; without process the handle closes on return, and
        // Windows may reuse the id once the process has ended.
        if (process)
            *process = candidate.Release();
        return id;
    }
    return 0;
}

void TerminateProcessById(uint32_t processId) {
    UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process)
        TerminateProcess(process.Get(), 0);
}

HWND FindProcessWindow(DWORD processId, const std::function<bool(HWND window)>& accept) {
    WindowSearch search{processId, accept, nullptr};
    EnumWindows(TakeProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
