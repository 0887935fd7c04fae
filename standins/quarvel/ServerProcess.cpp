#include "standins/quarvel/ServerProcess.h"

#include <cstdio>
#include <string>
#include <vector>

#include "standins/quarvel/QuarvelSimControl.h"

namespace {

// The folder of this library (not of the program that loaded it), with a trailing backslash.
std::wstring LibraryFolder() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LibraryFolder), &self))
        return {};
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
    std::wstring text(path.data());
    size_t slash = text.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

}  // namespace

std::int32_t ServerProcess::Start() {
    if (IsRunning())
        return kQvServerAlreadyRunning;
    Stop();
    std::wstring folder = LibraryFolder();
    if (folder.empty())
        return kQvCannotStartServer;
    std::wstring path = folder + fileName_;
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // No standard handles either: the server outlives its caller and must not keep the caller's
    // output open (Wine passes a console caller's standard handles on otherwise).
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_SHOWNORMAL;
    UniqueProcessInformation info;
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        folder.c_str(), &startup, info.Put())) {
        // Said where a test's output shows it: the caller only learns that the start failed.
        std::fprintf(stderr, "stand-in tracker library: starting %ls failed, error %lu\n", path.c_str(),
                     GetLastError());
        return kQvCannotStartServer;
    }
    processId_ = info.ProcessId();
    process_ = info.ReleaseProcess();
    return kQvOk;
}

bool ServerProcess::IsRunning() const {
    return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

DWORD ServerProcess::ProcessId() const {
    return IsRunning() ? processId_ : 0;
}

bool ServerProcess::WindowClosed() const {
    DWORD id = ProcessId();
    if (id == 0)
        return false;
    wchar_t name[64];
    swprintf(name, 64, kQvSimServerClosedEventFormat, static_cast<unsigned long>(id));
    UniqueKernelHandle closed(OpenEventW(SYNCHRONIZE, FALSE, name));
    return closed && WaitForSingleObject(closed.Get(), 0) == WAIT_OBJECT_0;
}

void ServerProcess::Stop() {
    if (IsRunning()) {
        TerminateProcess(process_.Get(), 0);
        WaitForSingleObject(process_.Get(), 5000);
    }
    process_.Reset();
    processId_ = 0;
}
