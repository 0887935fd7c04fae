#include "core/Paths.h"

#include "core/StringW.h"

StringW GetKnownFolderPath(const KNOWNFOLDERID& folderId) {
    wchar_t* path = nullptr;
    HRESULT result = SHGetKnownFolderPath(folderId, 0, nullptr, &path);
    // The buffer is the caller's to free even when the call fails.
    StringW copy(SUCCEEDED(result) ? path : nullptr);
    CoTaskMemFree(path);
    return copy;
}

StringW GetTempFolderPath() {
    wchar_t path[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH)
        return StringW();
    return StringW(path);
}
