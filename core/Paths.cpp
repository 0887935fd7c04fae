#include "core/Paths.h"

#include "core/StringW.h"
#include "core/UniqueHandle.h"

StringW GetKnownFolderPath(const KNOWNFOLDERID& folderId) {
    // The buffer is the caller's to free even when the call fails.
    UniqueCoTaskMemory<wchar_t*> path;
    HRESULT result = SHGetKnownFolderPath(folderId, 0, nullptr, path.Put());
    return StringW(SUCCEEDED(result) ? path.Get() : nullptr);
}

StringW GetTempFolderPath() {
    wchar_t path[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, path);
    if (length == 0 || length >= MAX_PATH)
        return StringW();
    return StringW(path);
}
