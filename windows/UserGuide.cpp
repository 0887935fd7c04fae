/*
 * Opens the guide in the program's folder, through a replaceable opener when one is set, else
 * through HtmlHelpW, looked up once in the system folder's hhctrl.ocx.
 */
#include "windows/UserGuide.h"

#include <windows.h>

#include "core/ModuleFiles.h"

namespace {

constexpr wchar_t kUserGuideFile[] = L"Docs\\Quarvel Tessivo Play User Guide.chm";

void OpenWithHtmlHelp(const std::wstring& path) {
    // The system's own HTML Help, never a library of that name from another folder.
    static const auto htmlHelp = [] {
        using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
        wchar_t system[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        // Zero means failure, and a length beyond the buffer means the path did not fit; either
        // leaves the function null for the rest of the run.
        if (length == 0 || length >= MAX_PATH)
            return HtmlHelpFunction(nullptr);
        const std::wstring library = std::wstring(system) + L"\\hhctrl.ocx";
        HMODULE help = LoadLibraryW(library.c_str());
        return help ? reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(GetProcAddress(help, "HtmlHelpW")))
                    : HtmlHelpFunction(nullptr);
    }();
    constexpr UINT kDisplayTopic = 0;
    if (htmlHelp)
        htmlHelp(nullptr, path.c_str(), kDisplayTopic, 0);
}

}  // namespace

std::wstring UserGuide::Path() {
    return ProgramFolder() + kUserGuideFile;
}

void UserGuide::Open() {
    // Read once, so the pointer tested is the pointer called.
    if (Opener open = opener.load())
        open(Path());
    else
        OpenWithHtmlHelp(Path());
}
