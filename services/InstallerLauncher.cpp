#include "services/InstallerLauncher.h"

#include <softpub.h>
#include <wintrust.h>

#include <cwchar>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/UniqueHandle.h"

namespace {

std::wstring Hex(unsigned long value) {
    wchar_t text[16];
    swprintf(text, sizeof text / sizeof text[0], L"0x%08lx", value);
    return text;
}

}  // namespace

InstallerCommand MsiexecCommand(const StringW& installerPath) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    InstallerCommand command;
    command.application = StringW(folder) + L"\\msiexec.exe";
    command.commandLine = StringW(L"\"%ls\" /i \"%ls\"", command.application.CStr(), installerPath.CStr());
    return command;
}

LONG VerifyFileSignature(const StringW& path) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.CStr();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG result = WinVerifyTrust(noUser, &action, &data);
    // The verification keeps state until it is closed, whatever its answer.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noUser, &action, &data);
    return result;
}

bool InstallerLauncher::Launch(const StringW& installerPath) {
    const LONG trust = VerifySignature(installerPath);
    if (trust != ERROR_SUCCESS) {
        LogLine(logger::Warning, L"Update installer " + std::wstring(installerPath.CStr()) + L" is not trusted (" +
                                     Hex(static_cast<unsigned long>(trust)) + L"); it is not started.");
        return false;
    }
    const InstallerCommand command = MsiexecCommand(installerPath);
    if (command.application.length == 0) {
        LogLine(logger::Warning, L"Update installer not started: the system folder cannot be read.");
        return false;
    }
    return StartProcess(command);
}

bool InstallerLauncher::StartProcess(const InstallerCommand& command) {
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> commandLine(command.commandLine.CStr(),
                                     command.commandLine.CStr() + command.commandLine.length);
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The installer runs on its own; its handles are only closed.
    UniqueProcessInformation process;
    if (!CreateProcessW(command.application.CStr(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, process.Put())) {
        const DWORD error = GetLastError();
        LogWin32Failure(L"Update installer", (L"CreateProcessW of " + std::wstring(command.application.CStr())).c_str(),
                        error);
        return false;
    }
    return true;
}
