// The stand-in auxiliary program. It does nothing but answer:
//   QVLUT_EXIT_CODE  its exit code (a decimal number; 0 when unset or not a number)
//   QVLUT_HANG_MS    milliseconds to wait before answering, to play a program that hangs
// Each run appends "<exit code>" and a line break to the file named by QVLUT_RUN_LOG when set, so
// tests can count the runs.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "core/UniqueHandle.h"

namespace {

unsigned long NumberFromEnvironment(const wchar_t* name) {
    wchar_t text[32] = {};
    DWORD length = GetEnvironmentVariableW(name, text, 32);
    if (length == 0 || length >= 32)
        return 0;
    wchar_t* end = nullptr;
    unsigned long value = std::wcstoul(text, &end, 10);
    return end && *end == L'\0' ? value : 0;
}

void AppendRun(unsigned long exitCode) {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"QVLUT_RUN_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    UniqueFile file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    std::string line = std::to_string(exitCode) + "\r\n";
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    unsigned long exitCode = NumberFromEnvironment(L"QVLUT_EXIT_CODE");
    AppendRun(exitCode);
    if (unsigned long hangMs = NumberFromEnvironment(L"QVLUT_HANG_MS"))
        Sleep(hangMs);
    return static_cast<int>(exitCode);
}
