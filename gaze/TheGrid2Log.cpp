#include "gaze/TheGrid2Log.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "core/UniqueHandle.h"

namespace {

constexpr unsigned kReadPieceBytes = 1000;
constexpr unsigned kMaxTakenChars = 1000;
// A line longer than this is cut: no marker line comes near it, and a log full of binary junk
// must not grow one line without bound.
constexpr unsigned kMaxLineChars = 64 * 1024;

struct Marker {
    std::wstring_view text;
    unsigned takenFrom;  // characters after the marker's first character
    unsigned dropFront;
    unsigned dropBack;
    GridLogEvent::Kind kind;
};

// In the order they are tested; the first found decides.
constexpr Marker kMarkers[] = {
    {L"ExecuteSingleCommand id: jump.to parameter 1:", 46, 1, 1, GridLogEvent::Grid},
    {L"JumpBack, Jumping back to:", 27, 1, 1, GridLogEvent::Grid},
    {L"OpenGrid:", 10, 1, 5, GridLogEvent::User},
    {L"Applying user settings for:", 28, 0, 0, GridLogEvent::User},
    {L"ExecuteSingleCommand id: jump.home", 0, 0, 0, GridLogEvent::Home},
};

// Each byte of the ANSI code page widened on its own, as the log is read.
const std::array<wchar_t, 256>& WideBytes() {
    static const std::array<wchar_t, 256> table = [] {
        std::array<wchar_t, 256> wide{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t c = L'?';
            if (MultiByteToWideChar(CP_ACP, 0, &byte, 1, &c, 1) != 1)
                c = L'?';
            wide[b] = c;
        }
        return wide;
    }();
    return table;
}

}  // namespace

GridLogEvent ParseGridLogLine(const StringW& line) {
    const std::wstring_view text(line.CStr(), line.length);
    for (const Marker& marker : kMarkers) {
        const size_t at = text.find(marker.text);
        if (at == std::wstring_view::npos)
            continue;
        GridLogEvent event;
        if (marker.kind == GridLogEvent::Home) {
            event.kind = GridLogEvent::Home;
            return event;
        }
        // Taken by its length, never past the end of a short line.
        const size_t from = at + marker.takenFrom;
        std::wstring_view taken = from < text.size() ? text.substr(from, kMaxTakenChars) : std::wstring_view();
        if (taken.size() <= marker.dropFront + marker.dropBack)
            return event;  // the marker decides, but names nothing
        taken = taken.substr(marker.dropFront, taken.size() - marker.dropFront - marker.dropBack);
        event.kind = marker.kind;
        event.name.Assign(taken.data(), static_cast<unsigned>(taken.size()));
        return event;
    }
    return GridLogEvent();
}

bool GridLogFollower::ReadNewLines(const std::function<void(const StringW&)>& onLine) {
    UniqueFile file(CreateFileW(path_.CStr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart < offset_) {
        // The Grid 2 started a new log: its lines are all new.
        offset_ = 0;
        line_.Clear();
    }
    LARGE_INTEGER position{};
    position.QuadPart = offset_;
    if (!SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN))
        return false;
    char piece[kReadPieceBytes];
    DWORD read = 0;
    while (ReadFile(file.Get(), piece, sizeof piece, &read, nullptr) && read > 0) {
        offset_ += read;
        Take(piece, read, onLine);
    }
    return true;
}

void GridLogFollower::Take(const char* bytes, unsigned count, const std::function<void(const StringW&)>& onLine) {
    const std::array<wchar_t, 256>& wide = WideBytes();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r')
            continue;
        if (byte == '\n') {
            const StringW complete = line_;
            line_.Clear();
            onLine(complete);
            continue;
        }
        if (line_.length < kMaxLineChars)
            line_.Append(wide[byte]);
    }
}
