/*
 * Turns the text of a version file into a VersionFile and builds the request target for the
 * installer it names. ParseVersionFile splits the text into lines and gives each to TakeLine,
 * which stores the value and, for a version line, compares it with kProgramVersion by way of
 * PackVersion. InstallerUrl is a separate step that takes a bare file name and may refuse it, so
 * its caller has to handle an empty result. Nothing here keeps state between calls.
 */
#include "services/UpdateVersionFile.h"

#include <cwchar>
#include <string>
#include <string_view>

#include "core/StringA.h"

namespace {

enum class LineKind { kVersion, kFile, kDescription };

struct Marker {
    std::wstring_view text;
    LineKind kind;
};

constexpr Marker kMarkers[] = {
    {L"Version: ", LineKind::kVersion},
    {L"File: ", LineKind::kFile},
    {L"Description: ", LineKind::kDescription},
};

StringW ToStringW(std::wstring_view text) {
    StringW result;
    result.Assign(text.data(), static_cast<unsigned>(text.size()));
    return result;
}

// A line counts as the kind whose marker starts earliest in it and its value is what follows that
// marker, so a description that mentions "File: " stays a description.
void TakeLine(std::wstring_view line, VersionFile& file) {
    const Marker* found = nullptr;
    size_t foundAt = std::wstring_view::npos;
    for (const Marker& marker : kMarkers) {
        const size_t at = line.find(marker.text);
        // A marker that is not in the line gives npos, which is never below foundAt, so found
        // stays null when none occurs.
        if (at < foundAt) {
            found = &marker;
            foundAt = at;
        }
    }
    if (!found)
        return;
    const StringW value = ToStringW(line.substr(foundAt + found->text.size()));
    switch (found->kind) {
    case LineKind::kVersion:
        file.hasVersion = true;
        file.versionText = value;
        file.newer = PackVersion(value) > kProgramVersion;
        break;
    case LineKind::kFile: file.fileName = value; break;
    case LineKind::kDescription: file.description = value.Replace(L"|", L"\r\n"); break;
    }
}

}  // namespace

int32_t PackVersion(const StringW& versionText) {
    std::wstring_view rest(versionText.CStr(), versionText.length);
    uint32_t packed = 0;  // unsigned, so the shifts are plain bit moves; compared signed
    for (int part = 0; part < 4; ++part) {
        const size_t dot = part < 3 ? rest.find(L'.') : std::wstring_view::npos;
        // Copied because wcstol needs a terminating NUL, which a view into the middle of the text
        // does not have.
        const std::wstring digits(rest.substr(0, dot));
        packed = (packed << 8) | static_cast<uint32_t>(wcstol(digits.c_str(), nullptr, 10));
        rest = dot == std::wstring_view::npos ? std::wstring_view() : rest.substr(dot + 1);
    }
    return static_cast<int32_t>(packed);
}

VersionFile ParseVersionFile(const StringW& text) {
    VersionFile file;
    std::wstring_view rest(text.CStr(), text.length);
    while (!rest.empty()) {
        // The last line needs no CR LF: end is then npos, substr takes the whole rest and the loop
        // finishes.
        const size_t end = rest.find(L"\r\n");
        const std::wstring_view line = rest.substr(0, end);
        if (line.empty())
            break;
        TakeLine(line, file);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 2);
    }
    return file;
}

// The name is checked before escaping, as a slash would otherwise come out as %2F and no longer be
// recognisable. "Play 1.msi" ends up as "Play%201.msi" behind the folder path.
std::optional<StringW> InstallerUrl(const StringW& fileName) {
    const std::wstring_view name(fileName.CStr(), fileName.length);
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != std::wstring_view::npos)
        return std::nullopt;
    const StringA bytes(fileName);
    std::string escaped;
    for (unsigned i = 0; i < bytes.length; ++i) {
        // Made unsigned because a plain char above 0x7F can be negative and would index kHex out
        // of range; 0xE9 becomes "%E9".
        const auto byte = static_cast<unsigned char>(bytes.CStr()[i]);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            escaped += static_cast<char>(byte);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        }
    }
    return StringW(kInstallerFolderPath) + StringW(std::wstring(escaped.begin(), escaped.end()).c_str());
}
