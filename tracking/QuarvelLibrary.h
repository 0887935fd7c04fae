// Finding, loading, binding and checking the tracker maker's library (QuarvelApi.h).
//
// An installation names the library's full path in the registry; otherwise the copy beside the
// program is used. The library is always loaded by full path, never by its bare name through the
// search path, where any folder (the current one, PATH) could supply a file of that name.
#pragma once

#include <windows.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tracking/QuarvelApi.h"

// Where to look for the library. The program uses the defaults; tests point it elsewhere.
struct QvLibraryLocation {
    HKEY registryRoot = HKEY_LOCAL_MACHINE;
    std::wstring registryKey = kQvRegistryKey;  // its value kQvRegistryValue holds the full path
    std::wstring fallbackFolder;                // with a trailing backslash; empty: the program's folder
};

// The library's file version, compared part by part (major, then minor, then build).
struct QvVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;

    auto operator<=>(const QvVersion&) const = default;
};

inline constexpr QvVersion kQvMinimumVersion{kQvMinimumVersionMajor, kQvMinimumVersionMinor, kQvMinimumVersionBuild};

// Sign factors for the x, y and z of the status record's relative eye positions and ratings: the
// libraries changed their axis conventions after the oldest supported version.
struct QvSignFactors {
    double position[3] = {1.0, 1.0, -1.0};
    double rating[3] = {1.0, 1.0, 1.0};
};

QvSignFactors SignFactorsFor(const QvVersion& version);

// The path named by the registry value: a string (REG_SZ, or REG_EXPAND_SZ expanded) holding an
// absolute path. Nothing when the key or value is missing, of another type, empty or relative.
std::optional<std::wstring> ReadLibraryPathFromRegistry(const QvLibraryLocation& location);

// Loads the library from the registry's path, else from the fallback folder. Null when neither
// loads. loadedFrom receives the path that was loaded.
HMODULE LoadQuarvelLibrary(const QvLibraryLocation& location, std::wstring* loadedFrom = nullptr);

// The module's file path; empty when it cannot be read.
std::wstring ModulePath(HMODULE module);

// The file version of the module; nothing when the file has no version information.
std::optional<QvVersion> ReadLibraryVersion(HMODULE module);

// Binds every function by its plain name; a function the library lacks stays null. missing, when
// given, receives the names of the missing functions that are not optional.
QvFunctions BindQuarvelFunctions(HMODULE module, std::vector<std::string>* missing = nullptr);
