/*
 * Locates, loads and binds the tracker library at run time. LoadQuarvelLibrary tries the
 * registered path, then a fallback folder, and returns the module handle that ReadLibraryVersion
 * and BindQuarvelFunctions take. SignFactorsFor turns a version into the signs for positions and
 * ratings.
 */
#include "tracking/QuarvelLibrary.h"

#include <shlwapi.h>

#include "core/ModuleFiles.h"
#include "core/UniqueHandle.h"

namespace {

// Longest path the registry value may hold, in characters (the extended-length path limit).
constexpr DWORD kMaxPathChars = 32767;

}  // namespace

QvSignFactors SignFactorsFor(const QvVersion& version) {
    QvSignFactors factors;
    // Only this exact version changes the factors; any other, older or newer, keeps the defaults.
    if (version == kQvMinimumVersion) {
        // The oldest library points z the other way and mirrors the x and z ratings.
        factors.position[2] = 1.0;
        factors.rating[0] = -1.0;
        factors.rating[2] = -1.0;
    }
    return factors;
}

std::optional<std::wstring> ReadLibraryPathFromRegistry(const QvLibraryLocation& location) {
    UniqueRegKey key;
    if (RegOpenKeyExW(location.registryRoot, location.registryKey.c_str(), 0, KEY_QUERY_VALUE, key.Put()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // RegGetValueW checks the type and always terminates the text, whatever was stored.
    // REG_EXPAND_SZ is expanded and then counts as REG_SZ.
    constexpr DWORD kTypes = RRF_RT_REG_SZ;
    DWORD bytes = 0;
    // Without a buffer this call only asks for the size; more than 65536 bytes, 32767 characters
    // and the terminator, is refused.
    if (RegGetValueW(key.Get(), nullptr, kQvRegistryValue, kTypes, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes > (kMaxPathChars + 1) * sizeof(wchar_t))
        return std::nullopt;
    // One spare character: 40 bytes give 21 characters. If the value has outgrown the buffer by
    // the second read, that read fails and no path is returned.
    std::wstring path(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    if (RegGetValueW(key.Get(), nullptr, kQvRegistryValue, kTypes, nullptr, path.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    path.resize(wcslen(path.c_str()));
    // A bare or relative name would be looked up along the search path.
    if (path.empty() || PathIsRelativeW(path.c_str()))
        return std::nullopt;
    return path;
}

HMODULE LoadQuarvelLibrary(const QvLibraryLocation& location, std::wstring* loadedFrom) {
    std::vector<std::wstring> candidates;
    if (std::optional<std::wstring> registered = ReadLibraryPathFromRegistry(location))
        candidates.push_back(*registered);
    std::wstring folder = location.fallbackFolder.empty() ? ProgramFolder() : location.fallbackFolder;
    // Folder and file name are joined as they are, so the folder must end with a separator.
    if (!folder.empty())
        candidates.push_back(folder + kQvLibraryFileName);
    for (const std::wstring& path : candidates) {
        // The altered search path makes the library's own imports resolve from its folder.
        if (HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
            if (loadedFrom)
                *loadedFrom = path;
            return library;
        }
    }
    return nullptr;
}

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A truncated path returns the full buffer size, so only a shorter length proves it
        // complete. The buffer doubles from 260 and gives up once 33280 characters are still too
        // few.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= kMaxPathChars)
            return {};
        path.resize(path.size() * 2);
    }
}

std::optional<QvVersion> ReadLibraryVersion(HMODULE module) {
    std::wstring path = ModulePath(module);
    if (path.empty())
        return std::nullopt;
    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0)
        return std::nullopt;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    return QvVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS)};
}

// Goes through the whole table even after a miss, so missing, when given, lists each absent
// required function; an absent optional one just stays null.
QvFunctions BindQuarvelFunctions(HMODULE module, std::vector<std::string>* missing) {
    QvFunctions functions;
#define QV_BIND(name, optional)                                                                             \
    functions.name =                                                                                        \
        reinterpret_cast<decltype(functions.name)>(reinterpret_cast<void*>(GetProcAddress(module, #name))); \
    if (!functions.name && !(optional) && missing)                                                          \
        missing->push_back(#name);
    QV_FUNCTIONS(QV_BIND)
#undef QV_BIND
    return functions;
}
