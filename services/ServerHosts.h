// Host names of the servers the program talks to. Each can be changed without rebuilding: a string
// value under the program's registry key (HKEY_CURRENT_USER), read once per process; absent or
// empty, the built-in name counts.
#pragma once

#include <string>

#include "core/StringW.h"

// Value "FeedbackServer": where usage records are uploaded.
StringW FeedbackServerHost();
// Value "UpdateServer": where the version file and the installer are fetched.
StringW UpdateServerHost();

// The string value valueName of the key keyPath under HKEY_CURRENT_USER, or defaultHost.
StringW ReadServerHost(const std::wstring& keyPath, const wchar_t* valueName, const wchar_t* defaultHost);
