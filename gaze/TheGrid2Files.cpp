#include "gaze/TheGrid2Files.h"

#include <pugixml.hpp>
#include <io.h>
#include <share.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

namespace {

constexpr unsigned kMaxFolderName = 255;
// Far beyond any grid The Grid 2 writes (a grid of many cells takes a few hundred kilobytes). A
// larger file is not read: the files lie in a folder any local user can write, and a parsed
// document takes several times its file's size, which the 32-bit program cannot spare.
constexpr long kMaxXmlBytes = 2L * 1024 * 1024;

// Device names stay devices in any folder on Windows ("Users\CON\..." is the console).
bool IsDeviceName(const StringW& name) {
    std::wstring base(name.CStr(), name.length);
    base = base.substr(0, base.find(L'.'));
    for (wchar_t& c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kDevices[] = {L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4",
                                              L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3",
                                              L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
    for (const wchar_t* device : kDevices) {
        if (base == device)
            return true;
    }
    return false;
}

// Only a full path ("C:\..." or "\\server\...") anchors the files: anything else would be read
// from wherever the current drive or folder happens to be.
bool IsFullPath(const StringW& path) {
    const wchar_t* p = path.CStr();
    if (path.length >= 3 && std::iswalpha(p[0]) && p[1] == L':' && p[2] == L'\\')
        return true;
    return path.length >= 3 && p[0] == L'\\' && p[1] == L'\\';
}

StringW UsersFolder(const StringW& documents) {
    return documents + L"\\Sensory Software\\The Grid 2\\Users\\";
}

int32_t TextAsInt(const pugi::xml_node& node) {
    return _wtoi(node.child_value());
}

// The whole file, opened as The Grid 2 leaves it open: shared for reading and writing.
std::optional<std::string> ReadSharedFile(const StringW& path) {
    FILE* file = _wfsopen(path.CStr(), L"rb", _SH_DENYNO);
    if (!file)
        return std::nullopt;
    const long long size = _filelengthi64(_fileno(file));
    if (size < 0 || size > kMaxXmlBytes) {
        fclose(file);
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + count > static_cast<size_t>(kMaxXmlBytes)) {
            fclose(file);
            return std::nullopt;
        }
        bytes.append(chunk, count);
    }
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

// extent * index / count + offset, truncated toward zero; none when it leaves the 32-bit range.
std::optional<int32_t> CellEdge(int64_t extent, int64_t index, int32_t count, int32_t offset) {
    int64_t product = 0;
    if (__builtin_mul_overflow(extent, index, &product))
        return std::nullopt;
    const int64_t edge = product / count + offset;
    if (edge < std::numeric_limits<int32_t>::min() || edge > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(edge);
}

bool Load(pugi::xml_document& document, const void* bytes, size_t size) {
    return static_cast<bool>(document.load_buffer(bytes, size));
}

}  // namespace

bool IsPlainFolderName(const StringW& name) {
    if (name.length == 0 || name.length > kMaxFolderName || name == L"." || name == L"..")
        return false;
    for (unsigned i = 0; i < name.length; ++i) {
        const wchar_t c = name.CStr()[i];
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c))
            return false;
    }
    const wchar_t last = name.CStr()[name.length - 1];
    return last != L'.' && last != L' ' && !IsDeviceName(name);
}

StringW GridLogPath(const StringW& documents) {
    if (!IsFullPath(documents))
        return StringW();
    return documents + L"\\Sensory Software\\Diagnostic Logs\\Grid2.log";
}

StringW GridSettingsFilePath(const StringW& documents, const StringW& user) {
    if (!IsFullPath(documents) || !IsPlainFolderName(user))
        return StringW();
    return UsersFolder(documents) + user + L"\\Settings0\\settings.xml";
}

StringW GridFilePath(const StringW& documents, const StringW& user, const StringW& grid) {
    if (!IsFullPath(documents) || !IsPlainFolderName(user) || !IsPlainFolderName(grid))
        return StringW();
    return UsersFolder(documents) + user + L"\\Grids\\" + grid + L"\\grid.xml";
}

std::optional<GridUserSettings> ParseGridUserSettings(const void* bytes, size_t size) {
    pugi::xml_document document;
    if (!Load(document, bytes, size))
        return std::nullopt;
    const pugi::xml_node user = document.child(L"user");
    const pugi::xml_node appearance = user.child(L"appearance");
    GridUserSettings settings;
    settings.startGrid = StringW(user.child(L"start").child(L"startgrid").child_value());
    settings.showTitleBar = TextAsInt(appearance.child(L"showtitlebar")) != 0;
    settings.titleBarFontSize = TextAsInt(appearance.child(L"titlebarfontsize"));
    settings.titleBarFontName = StringW(appearance.child(L"titlebarfontname").child_value());
    return settings;
}

std::optional<GridLayout> ParseGridLayout(const void* bytes, size_t size) {
    pugi::xml_document document;
    if (!Load(document, bytes, size))
        return std::nullopt;
    const pugi::xml_node grid = document.child(L"sensorygrid").child(L"grid");
    GridLayout layout;
    layout.rows = TextAsInt(grid.child(L"rows"));
    layout.cols = TextAsInt(grid.child(L"cols"));
    for (pugi::xml_node cell = grid.child(L"cells").child(L"cell"); cell; cell = cell.next_sibling(L"cell")) {
        // A cell that does nothing when activated is no target.
        if (!cell.child(L"commands") && !cell.child(L"autocell"))
            continue;
        GridCellEntry entry;
        entry.x = cell.attribute(L"x").as_int();
        entry.y = cell.attribute(L"y").as_int();
        entry.spanX = std::max(1, TextAsInt(cell.child(L"magnifyx")));
        entry.spanY = std::max(1, TextAsInt(cell.child(L"magnifyy")));
        layout.cells.push_back(entry);
    }
    return layout;
}

std::optional<GridUserSettings> ReadGridUserSettings(const StringW& path) {
    if (path.length == 0)
        return std::nullopt;
    const std::optional<std::string> bytes = ReadSharedFile(path);
    return bytes ? ParseGridUserSettings(bytes->data(), bytes->size()) : std::nullopt;
}

std::optional<GridLayout> ReadGridLayout(const StringW& path) {
    if (path.length == 0)
        return std::nullopt;
    const std::optional<std::string> bytes = ReadSharedFile(path);
    return bytes ? ParseGridLayout(bytes->data(), bytes->size()) : std::nullopt;
}

std::vector<Rect<int>> ComputeGridCells(const GridLayout& layout, const Rect<int>& gridRect) {
    std::vector<Rect<int>> cells;
    // 64 bits throughout, products checked: a huge window or a grid file with absurd numbers must
    // not overflow.
    const int64_t width = static_cast<int64_t>(gridRect.right) - gridRect.left;  // one less than the width
    const int64_t height = static_cast<int64_t>(gridRect.bottom) - gridRect.top;
    if (layout.rows <= 0 || layout.cols <= 0 || width + 1 <= 100 || height + 1 <= 100)
        return cells;
    for (const GridCellEntry& entry : layout.cells) {
        const int64_t column = static_cast<int64_t>(entry.x) - 1;
        const int64_t row = static_cast<int64_t>(entry.y) - 1;
        const std::optional<int32_t> left = CellEdge(width - 7, column, layout.cols, 12);
        const std::optional<int32_t> top = CellEdge(height - 7, row, layout.rows, 12);
        const std::optional<int32_t> right = CellEdge(width - 7, column + entry.spanX, layout.cols, -4);
        const std::optional<int32_t> bottom = CellEdge(height - 7, row + entry.spanY, layout.rows, -4);
        if (!left || !top || !right || !bottom)
            continue;
        // The layout files are anyone's to write: a cell reaches no further than the grid's area,
        // and one with nothing inside it is no cell.
        const Rect<int> clipped =
            Inclusive(std::max(*left, 0), std::max(*top, 0), static_cast<int32_t>(std::min<int64_t>(*right, width)),
                      static_cast<int32_t>(std::min<int64_t>(*bottom, height)));
        if (clipped.left <= clipped.right && clipped.top <= clipped.bottom)
            cells.push_back(clipped);
    }
    return cells;
}
