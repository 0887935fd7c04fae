// A client program of the remote-control pipe, for tests that need client processes of their own:
// only the client's own process may be registered.
//   remote_client <pipe> <action>...
// opens the pipe (waiting up to 20 s for it), then performs the actions in order:
//   register:<value>     registers this process; the reply must end in value
//   unregister:<value>   unregisters this process; the reply must end in value
//   stay                 keeps the connection until the process is ended
// Exit codes: 0 done, 2 usage, 3 no pipe, 4 no reply or another one.
#include <windows.h>

#include <cwchar>
#include <string>

#include "services/PipeChannel.h"
#include "services/RemoteControl.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoPipe = 3;
constexpr int kWrongReply = 4;
constexpr DWORD kPatienceMs = 20000;

bool Connect(PipeChannel& channel) {
    for (const ULONGLONG deadline = GetTickCount64() + kPatienceMs; !channel.Connect();) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(20);
    }
    return true;
}

// Sends code and this process's id; true when the reply is code + 1, the id and value.
bool Exchange(PipeChannel& channel, uint8_t code, uint8_t value) {
    const uint32_t self = GetCurrentProcessId();
    channel.ClearOutput();
    channel.AppendByte(code);
    channel.AppendUInt32(self);
    if (!channel.Write())
        return false;
    for (const ULONGLONG deadline = GetTickCount64() + kPatienceMs; !channel.Read();) {
        if (GetTickCount64() >= deadline)
            return false;
    }
    const bool right = channel.Input().length == 6 && channel.TakeByte() == code + 1 && channel.TakeUInt32() == self &&
                       channel.TakeByte() == value;
    while (channel.Input().length != 0)
        channel.TakeByte();
    return right;
}

int Perform(PipeChannel& channel, const std::wstring& action) {
    unsigned value = 0;
    if (swscanf(action.c_str(), L"register:%u", &value) == 1)
        return Exchange(channel, PCMD_REGISTER, static_cast<uint8_t>(value)) ? 0 : kWrongReply;
    if (swscanf(action.c_str(), L"unregister:%u", &value) == 1)
        return Exchange(channel, PCMD_UNREGISTER, static_cast<uint8_t>(value)) ? 0 : kWrongReply;
    if (action == L"stay") {
        Sleep(INFINITE);
        return 0;
    }
    return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return kUsage;
    PipeChannel channel(argv[1]);
    if (!Connect(channel))
        return kNoPipe;
    for (int i = 2; i < argc; ++i) {
        if (int result = Perform(channel, argv[i]))
            return result;
    }
    return 0;
}
