// The program behind the autorun link tests:
//   autorun_target make <folder>   writes the autorun link (to this program) into folder; 0 on success
//   autorun_target                 as the link starts it: writes its current folder into the file
//                                  named by TESSIVO_AUTORUN_REPORT
#include <windows.h>
#include <objbase.h>

#include <cwchar>

#include "services/AutorunShortcut.h"

namespace {

int Report() {
    wchar_t reportPath[MAX_PATH];
    wchar_t folder[MAX_PATH];
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
    if (!GetEnvironmentVariableW(L"TESSIVO_AUTORUN_REPORT", reportPath, MAX_PATH) || folderLength == 0 ||
        folderLength >= MAX_PATH)
        return 3;
    HANDLE file = CreateFileW(reportPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 4;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, folder, folderLength * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 5;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 1)
        return Report();
    if (argc != 3 || wcscmp(argv[1], L"make") != 0)
        return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 6;
    const bool made = AutorunShortcut::SetEnabledIn(argv[2], true);
    CoUninitialize();
    return made ? 0 : 1;
}
