#include "standins/quarvel/ControlChannel.h"

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "standins/quarvel/Commands.h"
#include "standins/quarvel/QuarvelSimControl.h"

namespace {

using UniqueSecurityDescriptor = UniqueLocalMemory<PSECURITY_DESCRIPTOR>;

// The SID of the user running this process, as text; empty when it cannot be read.
std::wstring CurrentUserSid() {
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        return {};
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
        return {};
    UniqueLocalMemory<wchar_t*> text;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.Put()))
        return {};
    return std::wstring(text.Get());
}

// Only the system and the user who runs the library may open the pipe.
UniqueSecurityDescriptor MakePipeSecurity() {
    std::wstring user = CurrentUserSid();
    if (user.empty())
        return {};
    std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;" + user + L")";
    UniqueSecurityDescriptor descriptor;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor.Put(), nullptr))
        return {};
    return descriptor;
}

void Report(const char* what, DWORD error) {
    char text[160];
    wsprintfA(text, "QuarvelAPI stand-in: control pipe: %s (error %lu)\n", what, error);
    OutputDebugStringA(text);
}

bool Send(HANDLE pipe, const std::string& answer) {
    std::string message = answer.substr(0, kQvSimMaxPipeAnswerBytes);
    DWORD written = 0;
    return WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
           written == message.size();
}

// Answers the client's requests until it closes its end.
void Serve(HANDLE pipe) {
    std::vector<char> request(kQvSimMaxCommandBytes);
    for (;;) {
        DWORD read = 0;
        if (ReadFile(pipe, request.data(), static_cast<DWORD>(request.size()), &read, nullptr)) {
            if (!Send(pipe, RunScript(std::string_view(request.data(), read))))
                return;
            continue;
        }
        if (GetLastError() != ERROR_MORE_DATA)
            return;
        // Too long to be a script: drop the rest of the message unread and refuse it.
        while (!ReadFile(pipe, request.data(), static_cast<DWORD>(request.size()), &read, nullptr)) {
            if (GetLastError() != ERROR_MORE_DATA)
                return;
        }
        if (!Send(pipe, "error the script is too long"))
            return;
    }
}

DWORD WINAPI ChannelThread(void*) {
    std::wstring name = kQvSimPipePrefix + std::to_wstring(GetCurrentProcessId());
    UniqueSecurityDescriptor descriptor = MakePipeSecurity();
    if (!descriptor) {
        Report("no security descriptor", GetLastError());
        return 1;
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor.Get(), FALSE};
    // The first instance, or none: a pipe of this name made by someone else is never served.
    UniqueFile pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, kQvSimMaxPipeAnswerBytes, kQvSimMaxCommandBytes, 0, &security));
    if (!pipe) {
        Report("cannot be created", GetLastError());
        return 1;
    }
    for (;;) {
        if (ConnectNamedPipe(pipe.Get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED)
            Serve(pipe.Get());
        else if (GetLastError() != ERROR_NO_DATA)
            Sleep(100);  // an unexpected failure must not turn into a busy loop
        DisconnectNamedPipe(pipe.Get());
    }
}

}  // namespace

void StartControlChannel() {
    // The thread runs until the process ends; its handle is not needed.
    UniqueKernelHandle thread(CreateThread(nullptr, 0, ChannelThread, nullptr, 0, nullptr));
    if (!thread)
        Report("no thread", GetLastError());
}
