#include "ui/ImageFileDialog.h"

#include <commdlg.h>

#include "core/Log.h"

namespace {

constexpr DWORD kFileNameChars = 260;
// Pairs of a description and its patterns, each ended by a zero, the list by a second one.
constexpr wchar_t kFilter[] = L"Images\0*.bmp;*.png;*.jpg;*.jpeg;*.gif\0All files\0*.*\0";
constexpr DWORD kFlags = OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
static_assert(kFlags == 0x881000);

}  // namespace

StringW SystemImageFileDialog::Ask(HWND owner) {
    wchar_t fileName[kFileNameChars] = {};
    OPENFILENAMEW request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = owner;
    request.lpstrFilter = kFilter;
    request.lpstrFile = fileName;
    // One character short of the buffer, so the name always ends with a zero.
    request.nMaxFile = kFileNameChars - 1;
    request.lpstrTitle = L"Select image";
    request.Flags = kFlags;
    if (!GetOpenFileNameW(&request)) {
        // 0: the user cancelled; anything else kept the dialog from working.
        if (const DWORD error = CommDlgExtendedError(); error != 0)
            LogWin32Failure(L"SystemImageFileDialog::Ask", L"GetOpenFileNameW", error);
        return StringW();
    }
    return StringW(fileName);
}
