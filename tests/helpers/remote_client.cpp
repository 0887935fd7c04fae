// A client program of the remote-control pipe, for tests that need client processes of their own:
// only the client's own process may be registered.
//   remote_client <pipe> <action>...
// opens the pipe (waiting up to 20 s for it), then performs the actions in order:
//   register:<value>     registers this process; the reply must end in value
//   unregister:<value>   unregisters this process; the reply must end in value
//   stay                 keeps the connection until the process is ended
//   send-on-all:<n>:<hex> opens n - 1 more connections and writes the message (hexadecimal bytes)
//                        on each of the n without reading a reply; the process's end hangs them up
// Exit codes: 0 done, 2 usage, 3 no pipe, 4 no reply or another one.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "services/PipeChannel.h"
#include "services/RemoteControl.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoPipe = 3;
constexpr int kWrongReply = 4;
constexpr DWORD kPatienceMs = 20000;
const wchar_t* channelName = nullptr;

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

// "<n>:<hex>": the message on the channel and on n - 1 more connections, which stay open.
int SendOnAll(PipeChannel& first, const std::wstring& argument) {
    unsigned count = 0;
    const size_t colon = argument.find(L':');
    if (swscanf(argument.c_str(), L"%u:", &count) != 1 || colon == std::wstring::npos || count == 0)
        return kUsage;
    const std::wstring hex = argument.substr(colon + 1);
    static std::vector<std::unique_ptr<PipeChannel>> more;  // until the process ends
    for (unsigned i = 1; i < count; ++i) {
        more.push_back(std::make_unique<PipeChannel>(channelName));
        if (!Connect(*more.back()))
            return kNoPipe;
    }
    for (unsigned i = 0; i < count; ++i) {
        PipeChannel& channel = i == 0 ? first : *more[i - 1];
        channel.ClearOutput();
        for (size_t at = 0; at + 1 < hex.size(); at += 2)
            channel.AppendByte(static_cast<uint8_t>(std::wcstoul(hex.substr(at, 2).c_str(), nullptr, 16)));
        if (!channel.Write())
            return kWrongReply;
    }
    return 0;
}

int Perform(PipeChannel& channel, const std::wstring& action) {
    unsigned value = 0;
    if (swscanf(action.c_str(), L"register:%u", &value) == 1)
        return Exchange(channel, PCMD_REGISTER, static_cast<uint8_t>(value)) ? 0 : kWrongReply;
    if (swscanf(action.c_str(), L"unregister:%u", &value) == 1)
        return Exchange(channel, PCMD_UNREGISTER, static_cast<uint8_t>(value)) ? 0 : kWrongReply;
    if (action.rfind(L"send-on-all:", 0) == 0)
        return SendOnAll(channel, action.substr(12));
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
    channelName = argv[1];
    PipeChannel channel(argv[1]);
    if (!Connect(channel))
        return kNoPipe;
    for (int i = 2; i < argc; ++i) {
        if (int result = Perform(channel, argv[i]))
            return result;
    }
    return 0;
}
