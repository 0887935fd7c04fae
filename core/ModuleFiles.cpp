/*
 * Finds the module that holds this code and the running program's path, from which the folder and
 * the full path of a library beside the program are built.
 */
#include "core/ModuleFiles.h"

#include <vector>

HMODULE GetOwnModuleHandle() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GetOwnModuleHandle), &module))
        return GetModuleHandleW(nullptr);
    return module;
}

std::wstring ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles from
        // 260 characters and the call is repeated. The last try is at 33280, the first size to
        // reach the limit below.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ProgramFolder() {
    std::wstring path = ProgramPath();
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    return path.substr(0, slash + 1);
}

HMODULE LoadLibraryBesideProgram(const wchar_t* fileName) {
    std::wstring folder = ProgramFolder();
    if (folder.empty() || fileName == nullptr)
        return nullptr;
    // The altered search path makes the library's own imports resolve from its folder too.
    return LoadLibraryExW((folder + fileName).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
