// What The Grid 2 support reads of The Grid 2's files, all under "<Public Documents>\Sensory
// Software": the folders of a user's settings and grids, the two XML files (settings.xml, grid.xml)
// and the cell geometry computed from a grid. User and grid names come from The Grid 2's log, an
// outside file, so only plain folder names ever become part of a path.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Rect.h"
#include "core/StringW.h"

// A name that is one folder of its parent: not empty, not "." or "..", no path separator, drive
// colon, wildcard or control character, no trailing dot or blank, no device name such as "CON".
bool IsPlainFolderName(const StringW& name);

// The paths below "<documents>\Sensory Software"; empty when documents is not a full path or a
// name is not a plain folder name.
StringW GridLogPath(const StringW& documents);
StringW GridSettingsFilePath(const StringW& documents, const StringW& user);
StringW GridFilePath(const StringW& documents, const StringW& user, const StringW& grid);

// What settings.xml says: user/start/startgrid and user/appearance/{showtitlebar,titlebarfontsize,
// titlebarfontname}.
struct GridUserSettings {
    StringW startGrid;
    bool showTitleBar = false;
    int32_t titleBarFontSize = 0;
    StringW titleBarFontName;
};

// One cell element of grid.xml: its column and row (from 1) and its spans (at least 1).
struct GridCellEntry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t spanX = 1;
    int32_t spanY = 1;
};

// What grid.xml says: sensorygrid/grid/{rows,cols} and the cells that do something (those with a
// commands or autocell element), in document order.
struct GridLayout {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<GridCellEntry> cells;
};

// The file parsed; none when it cannot be opened, is larger than any file The Grid 2 writes
// (2 MiB) or is not well-formed XML. The files are opened shared for reading and writing, since
// The Grid 2 may be writing them.
std::optional<GridUserSettings> ReadGridUserSettings(const StringW& path);
std::optional<GridLayout> ReadGridLayout(const StringW& path);
// The same from XML text (for files already read).
std::optional<GridUserSettings> ParseGridUserSettings(const void* bytes, size_t size);
std::optional<GridLayout> ParseGridLayout(const void* bytes, size_t size);

// The cells' rectangles relative to the grid's top-left corner, in the grid's cell order, clipped
// to the grid's area. None at all when the grid has no rows or columns or the area is 100 pixels
// or less wide or high; a cell whose edges do not fit a 32-bit integer or that lies outside the
// area is left out.
std::vector<Rect<int>> ComputeGridCells(const GridLayout& layout, const Rect<int>& gridRect);
