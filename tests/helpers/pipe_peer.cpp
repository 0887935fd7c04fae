// The other process of the pipe channel tests:
//   pipe_peer send <pipe> <hex bytes>   as a client: sends one message, waits for the reply and
//                                       exits with the reply's first byte
//   pipe_peer serve <pipe>              as the server: answers the first message with the same
//                                       bytes, exits 0 once the client has gone
//   pipe_peer flood <pipe> <bytes>      writes one message of that many bytes with a plain
//                                       blocking write, then waits to be ended
//   pipe_peer give <pipe> <process id>  creates an instance of the pipe (default security), hands
//                                       it to that process and exits with the handle's value
//                                       there: a server whose process has ended
#include <windows.h>

#include <cwchar>
#include <string>

#include "services/PipeChannel.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoPipe = 300;
constexpr int kWriteFailed = 301;
constexpr int kNoMessage = 302;
constexpr DWORD kPatienceMs = 20000;

// Reads until a message is there or the time is up.
bool AwaitMessage(PipeChannel& channel) {
    for (ULONGLONG deadline = GetTickCount64() + kPatienceMs; GetTickCount64() < deadline;) {
        if (channel.Read())
            return true;
    }
    return false;
}

int Send(const wchar_t* name, const wchar_t* hex) {
    PipeChannel channel(name);
    ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    while (!channel.Connect()) {
        if (GetTickCount64() >= deadline)
            return kNoPipe;
        Sleep(20);
    }
    channel.ClearOutput();
    for (const wchar_t* p = hex; p[0] && p[1]; p += 2)
        channel.AppendByte(static_cast<uint8_t>(std::wcstoul(std::wstring(p, 2).c_str(), nullptr, 16)));
    if (!channel.Write())
        return kWriteFailed;
    return AwaitMessage(channel) ? channel.TakeByte() : kNoMessage;
}

int Serve(const wchar_t* name) {
    PipeChannel channel(name);
    if (!channel.CreateServer())
        return kNoPipe;
    if (!AwaitMessage(channel))
        return kNoMessage;
    channel.ClearOutput();
    while (channel.Input().length)
        channel.AppendByte(channel.TakeByte());
    if (!channel.Write())
        return kWriteFailed;
    // Disconnecting would discard a reply the client has not read yet: wait for it to leave.
    for (ULONGLONG deadline = GetTickCount64() + kPatienceMs; channel.IsConnected() && GetTickCount64() < deadline;)
        channel.Read();
    return 0;
}

int Flood(const wchar_t* name, const wchar_t* size) {
    HANDLE pipe = CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return kNoPipe;
    std::string message(std::wcstoul(size, nullptr, 10), 'f');
    DWORD written = 0;
    WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    Sleep(INFINITE);
    return 0;
}

int Give(const wchar_t* name, const wchar_t* processId) {
    HANDLE pipe =
        CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                         PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
    HANDLE receiver = OpenProcess(PROCESS_DUP_HANDLE, FALSE, std::wcstoul(processId, nullptr, 10));
    HANDLE given = nullptr;
    if (pipe == INVALID_HANDLE_VALUE || !receiver ||
        !DuplicateHandle(GetCurrentProcess(), pipe, receiver, &given, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return 0;
    return static_cast<int>(reinterpret_cast<INT_PTR>(given));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && wcscmp(argv[1], L"send") == 0)
        return Send(argv[2], argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"serve") == 0)
        return Serve(argv[2]);
    if (argc == 4 && wcscmp(argv[1], L"flood") == 0)
        return Flood(argv[2], argv[3]);
    if (argc == 4 && wcscmp(argv[1], L"give") == 0)
        return Give(argv[2], argv[3]);
    return kUsage;
}
