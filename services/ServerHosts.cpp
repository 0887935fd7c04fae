/*
 * Looks a host name up as a string value under HKEY_CURRENT_USER and falls back to the caller's
 * default when that fails. The two functions without arguments keep their first answer in a
 * function-local static, which C++ initialises once even when threads race, while ReadServerHost
 * reads the registry afresh on each call.
 */
#include "services/ServerHosts.h"

#include <windows.h>

#include <vector>

#include "core/ConfigStore.h"

namespace {

StringW ReadProgramHost(const wchar_t* valueName, const wchar_t* defaultHost) {
    return ReadServerHost(ConfigStore::RegistryLocation{}.productKey, valueName, defaultHost);
}

}  // namespace

StringW FeedbackServerHost() {
    static const StringW host = ReadProgramHost(L"FeedbackServer", L"feedback.norvale.com");
    return host;
}

StringW UpdateServerHost() {
    static const StringW host = ReadProgramHost(L"UpdateServer", L"www.norvale.com");
    return host;
}

StringW ReadServerHost(const std::wstring& keyPath, const wchar_t* valueName, const wchar_t* defaultHost) {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), valueName, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes <= sizeof(wchar_t))
        return StringW(defaultHost);
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    // The value may have grown since its size was asked; the call then fails and the default
    // counts.
    if (RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), valueName, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
            ERROR_SUCCESS ||
        text[0] == L'\0')
        return StringW(defaultHost);
    return StringW(text.data());
}
