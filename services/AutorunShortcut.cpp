/*
 * Reads and changes the autorun setting by looking for, writing or deleting one link file. The two
 * functions for the user's own folder resolve it and pass it to the In variants, which build the
 * link path and stop with false when it is empty. Writing fills a shell link object through COM
 * and then saves it through the same object's file interface; a failure at any of these steps ends
 * in false.
 */
#include "services/AutorunShortcut.h"

#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <string>

#include "core/Log.h"
#include "core/ModuleFiles.h"
#include "core/Paths.h"

namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kLinkName[] = L"Tessivo.lnk";
constexpr wchar_t kDescription[] =
    L"Quarvel Tessivo autorun link.\nYou can manage autorun in Quarvel Tessivo settings.";

StringW StartupFolder() {
    return GetKnownFolderPath(FOLDERID_Startup);
}

// Empty when there is no folder.
StringW LinkPath(const StringW& folder) {
    // Must come before the index length - 1 below, which needs at least one character.
    if (folder.length == 0)
        return StringW();
    StringW path = folder;
    // A folder C:\Start gets a backslash and gives C:\Start\Tessivo.lnk; one that already ends in
    // a backslash gets no second.
    if (path.CStr()[path.length - 1] != L'\\')
        path += L'\\';
    return path + kLinkName;
}

// The link to the running program, started in the program's own folder.
bool WriteLink(const StringW& linkPath) {
    // Both paths are asked for on each call, so enabling again points an old link at the program's
    // present place.
    const std::wstring target = ProgramPath();
    const std::wstring folder = ProgramFolder();
    if (target.empty() || folder.empty())
        return false;

    ComPtr<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
    if (FAILED(result)) {
        LogHresultFailure(L"Autorun link", L"creating the shell link object", result);
        return false;
    }
    // The chain stops at the first failure, so result holds the code of the step that failed and
    // the log reports that one.
    if (FAILED(result = link->SetPath(target.c_str())) || FAILED(result = link->SetWorkingDirectory(folder.c_str())) ||
        FAILED(result = link->SetDescription(kDescription))) {
        LogHresultFailure(L"Autorun link", L"filling in the link", result);
        return false;
    }
    ComPtr<IPersistFile> file;
    if (FAILED(result = link.As(&file)) || FAILED(result = file->Save(linkPath.CStr(), TRUE))) {
        LogHresultFailure(L"Autorun link", L"saving the link", result);
        return false;
    }
    return true;
}

}  // namespace

namespace AutorunShortcut {

bool IsEnabled() {
    return IsEnabledIn(StartupFolder());
}

bool SetEnabled(bool enable) {
    return SetEnabledIn(StartupFolder(), enable);
}

bool IsEnabledIn(const StringW& startupFolder) {
    const StringW path = LinkPath(startupFolder);
    if (path.length == 0)
        return false;
    const DWORD attributes = GetFileAttributesW(path.CStr());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SetEnabledIn(const StringW& startupFolder, bool enable) {
    const StringW path = LinkPath(startupFolder);
    if (path.length == 0)
        return false;
    if (enable)
        return WriteLink(path);
    // No link to delete is as good as a deleted one; a link that stays (locked, no right to delete
    // it) is reported.
    DeleteFileW(path.CStr());
    return !IsEnabledIn(startupFolder);
}

}  // namespace AutorunShortcut
