// The version file that the update server offers for this program's version: text lines separated
// by CR LF, read up to the first empty line.
//
//   Version: 1.9.5.0
//   File: Quarvel Tessivo Play 1.9.5.0.msi
//   Description: First line|Second line
//
// Versions a.b.c.d are compared packed a byte a part; the parts are not masked, so a part above 255
// spills into the one before it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/StringW.h"

// 1.9.4.0, packed as PackVersion packs it.
constexpr int32_t kProgramVersion = 0x01090400;
// Where the version file for 1.9.4.0 lies on the update server (the doubled slash is part of it).
constexpr wchar_t kVersionFilePath[] = L"/fileadmin/download/software/Wq7nTe2k//version-1.9.4.0";
// Where the installers lie; the version file names the file.
constexpr wchar_t kInstallerFolderPath[] = L"/fileadmin/download/software/Wq7nTe2k/";

struct VersionFile {
    bool hasVersion = false;  // a "Version: " line was met
    bool newer = false;       // the last such line offers a version above the program's own
    StringW versionText;
    StringW fileName;
    StringW description;  // every "|" turned into CR LF
};

// ((((a << 8) | b) << 8 | c) << 8) | d of the parts before and between the first three dots, each
// read as a decimal number; missing parts count 0.
int32_t PackVersion(const StringW& versionText);
VersionFile ParseVersionFile(const StringW& text);

// The request target of the installer fileName: kInstallerFolderPath followed by the name's bytes
// (ANSI code page), every byte but letters, digits and "-._~" escaped as %XX. Nothing for a name
// that is empty, "." or "..", or holds a slash or backslash: it would not name a file in the
// installer folder.
std::optional<StringW> InstallerUrl(const StringW& fileName);
