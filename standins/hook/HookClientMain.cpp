// QVLHookClient.exe: the hook library's code in a hooked process, for tests of the hook pipe.
//   QVLHookClient <pipe> <action>...
// connects to the pipe (waiting up to 20 s for it), then performs the actions in order:
//   msg:<kind>:<virtual key>   one record, as the hook code writes it for an event
//   raw:<hex bytes>            one message of exactly these bytes (records of any length)
//   sleep:<ms>
//   wait:<event name>          until the test sets that named event
//   await-close                until the program closes its end of the pipe
// Exit codes: 0 done, 2 usage, 3 no pipe, 4 a write failed, 5 a wait ran out.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "HookClientEnd.h"
#include "core/UniqueHandle.h"

namespace {

constexpr int kUsage = 2;
constexpr int kNoPipe = 3;
constexpr int kWriteFailed = 4;
constexpr int kWaitRanOut = 5;
constexpr DWORD kPatienceMs = 20000;
constexpr DWORD kWaitMs = 60000;

bool StartsWith(const std::wstring& text, const wchar_t* prefix, std::wstring& rest) {
    const size_t length = wcslen(prefix);
    if (text.compare(0, length, prefix) != 0)
        return false;
    rest = text.substr(length);
    return true;
}

bool ParseHex(const std::wstring& hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        wchar_t* end = nullptr;
        const std::wstring pair = hex.substr(i, 2);
        const unsigned long value = wcstoul(pair.c_str(), &end, 16);
        if (*end != L'\0')
            return false;
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

int Perform(HookClientEnd& client, const std::wstring& action) {
    std::wstring rest;
    if (StartsWith(action, L"msg:", rest)) {
        unsigned long kind = 0, key = 0;
        if (swscanf(rest.c_str(), L"%lu:%lu", &kind, &key) != 2)
            return kUsage;
        return client.WriteEvent(kind, key) ? 0 : kWriteFailed;
    }
    if (StartsWith(action, L"raw:", rest)) {
        std::vector<unsigned char> bytes;
        if (!ParseHex(rest, bytes))
            return kUsage;
        return client.Write(bytes.data(), static_cast<DWORD>(bytes.size())) ? 0 : kWriteFailed;
    }
    if (StartsWith(action, L"sleep:", rest)) {
        Sleep(wcstoul(rest.c_str(), nullptr, 10));
        return 0;
    }
    if (StartsWith(action, L"wait:", rest)) {
        UniqueEvent event(OpenEventW(SYNCHRONIZE, FALSE, rest.c_str()));
        return event && WaitForSingleObject(event.Get(), kWaitMs) == WAIT_OBJECT_0 ? 0 : kWaitRanOut;
    }
    if (action == L"await-close") {
        for (const ULONGLONG deadline = GetTickCount64() + kWaitMs; GetTickCount64() < deadline; Sleep(10)) {
            if (client.ServerGone())
                return 0;
        }
        return kWaitRanOut;
    }
    return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return kUsage;
    HookClientEnd client(argv[1]);
    if (!client.Connect(kPatienceMs, false))
        return kNoPipe;
    for (int i = 2; i < argc; ++i) {
        if (int result = Perform(client, argv[i]))
            return result;
    }
    return 0;
}
