// What The Grid 2 support reads of The Grid 2's files, without its window: the marker lines of the
// log and how the log is followed, the names that may become folders, the two XML files and the
// cell geometry, and where The Grid 2's own title bar ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/StringA.h"
#include "gaze/TheGrid2Files.h"
#include "gaze/TheGrid2Log.h"
#include "gaze/TheGrid2Window.h"
#include "support/TempFolder.h"

namespace {

// The returned std::string is built while the temporary StringA still exists, so the result stays
// usable after that temporary is gone.
std::string Text(const StringW& text) {
    return StringA(text).CStr();
}

// Folds kind and name into one string, so a single comparison in a test checks both. Kinds without
// a name give a bare word, and the "?" after the switch shows a kind outside the four handled here
// instead of passing it off as "none".
std::string Describe(const GridLogEvent& event) {
    switch (event.kind) {
    case GridLogEvent::None: return "none";
    case GridLogEvent::Grid: return "grid " + Text(event.name);
    case GridLogEvent::User: return "user " + Text(event.name);
    case GridLogEvent::Home: return "home";
    }
    return "?";
}

// Prints the stored edges. Right and bottom are the last pixels inside, as Inclusive() takes them,
// so a width is right - left + 1: 200 to 1206 is 1007 pixels.
std::string Describe(const Rect<int>& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(TheGrid2Log, MarkerLinesNameTheUserAndTheGrid) {
    struct Case {
        const wchar_t* line;
        std::string event;
    };
    // Longer than the 1000 characters taken after a marker, so the check at the end of the test
    // really meets the limit.
    const std::wstring longName(1200, L'x');
    const Case cases[] = {
        {L"10:12:01 Info: ExecuteSingleCommand id: jump.to parameter 1: 'Main'", "grid Main"},
        {L"JumpBack, Jumping back to: 'Food and drink'", "grid Food and drink"},
        {L"OpenGrid: 'Clive'.xml", "user Clive"},
        {L"12:00 Applying user settings for: Clive Smith", "user Clive Smith"},
        {L"ExecuteSingleCommand id: jump.home", "home"},
        // The first marker found in the table's order decides, wherever it stands in the line.
        {L"Applying user settings for: x ExecuteSingleCommand id: jump.to parameter 1: 'Main'", "grid Main"},
        {L"Nothing to see here", "none"},
        {L"", "none"},
        // Short lines: the text after a marker is taken by its length, never read past its end.
        {L"ExecuteSingleCommand id: jump.to parameter 1:", "none"},
        {L"ExecuteSingleCommand id: jump.to parameter 1: '", "none"},
        {L"ExecuteSingleCommand id: jump.to parameter 1: ''", "none"},
        {L"JumpBack, Jumping back to:", "none"},
        {L"OpenGrid:", "none"},
        {L"OpenGrid: 'ab'", "none"},
        {L"Applying user settings for:", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.line));
        EXPECT_EQ(Describe(ParseGridLogLine(StringW(c.line))), c.event);
    }
    // At most 1000 characters are taken after a marker.
    const GridLogEvent cut =
        ParseGridLogLine(StringW((L"ExecuteSingleCommand id: jump.to parameter 1: '" + longName + L"'").c_str()));
    // Two of the 1000 characters taken do not belong to the name, so 998 of the 1200 x's remain.
    EXPECT_EQ(cut.name.length, 998u);
}

// Lets a test play the writer of the log while one follower reads it. The follower lives as long
// as the test and remembers between calls how far it has read, so the order of Append, Rewrite and
// Read within a test is part of what is tested.
class GridLogFile : public testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next read. Binary mode keeps "\r\n" as written; text mode on Windows would make "\r\r\n"
    // of it.
    void Append(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }
    // Empties the same file and writes it anew, so the follower meets a changed log under the path
    // it already knows.
    void Rewrite(const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
    // Gives just the lines delivered by this one call, which is how the tests tell a repeated line
    // from a new one.
    std::vector<std::string> Read() {
        std::vector<std::string> lines;
        follower.ReadNewLines([&](const StringW& line) { lines.push_back(Text(line)); });
        return lines;
    }

    // The declaration order matters: the path is made from the folder and the follower from the
    // path. Destruction runs backwards, so the follower goes before the folder does.
    TempFolder folder{L"grid2-log"};
    std::filesystem::path path = folder.Path() / L"Grid2.log";
    GridLogFollower follower{StringW(path.wstring().c_str())};
};

TEST_F(GridLogFile, NewCompleteLinesArriveOnceAndAnUnfinishedLineWaits) {
    // A missing log is reported by false and does not spoil the follower: the same object reads
    // the file once it exists.
    EXPECT_FALSE(follower.ReadNewLines([](const StringW&) {}));  // no log yet
    Append("first\r\nsecond\r\nthi");
    EXPECT_EQ(Read(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Read(), std::vector<std::string>{});
    // Completes the waiting "thi" to "third". The second "\r\n" is a line of its own and arrives
    // as an empty string, not skipped.
    Append("rd\r\n\r\n");
    EXPECT_EQ(Read(), (std::vector<std::string>{"third", ""}));

    // More than one piece of 1000 bytes at a time.
    const std::string longLine(2500, 'y');
    // Ends in "\n" alone, which closes a line just as "\r\n" does. At 1000 bytes a piece, the 2500
    // characters have to be put together from three pieces.
    Append(longLine + "\n");
    EXPECT_EQ(Read(), std::vector<std::string>{longLine});
}

TEST_F(GridLogFile, ALogThatStartedAgainShorterIsReadFromItsBeginning) {
    Append("Applying user settings for: Old\r\nsome long line of the old log\r\nhalf");
    Read();
    // The old log had 68 bytes and the new one has 33, so the file is now shorter than what was
    // already read. The unfinished "half" of the old log must be dropped too, or it would stand in
    // front of the first new line.
    Rewrite("Applying user settings for: New\r\n");
    EXPECT_EQ(Read(), std::vector<std::string>{"Applying user settings for: New"});
    // After the restart the follower goes on from its new position: the first line of the new log
    // does not come again.
    Append("more\r\n");
    EXPECT_EQ(Read(), std::vector<std::string>{"more"});
}

TEST(TheGrid2Names, OnlyPlainFolderNamesBecomePartOfAPath) {
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    // Has to outlive the table below, which keeps just the pointer from c_str().
    const std::wstring tooLong(256, L'a');
    // Besides separators, colons and wildcards, names that Windows itself reads differently are
    // refused: it drops a trailing dot or space, so another folder would be opened, and CON and
    // NUL are devices even with an extension. "Console" merely begins like one and stays allowed.
    const Case cases[] = {
        {L"Clive", true},
        {L"Food and drink", true},
        {L"Main.v2", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"..\\..\\Outside", false},
        {L"a/b", false},
        {L"C:Outside", false},
        {L"\\\\server\\share", false},
        {L"what?", false},
        {L"tab\there", false},
        {L"trailing.", false},
        {L"trailing ", false},
        {L"CON", false},
        {L"nul.txt", false},
        {L"Console", true},
        {tooLong.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.name));
        EXPECT_EQ(IsPlainFolderName(StringW(c.name)), c.plain);
    }
    const StringW documents(L"C:\\Docs");
    EXPECT_EQ(Text(GridSettingsFilePath(documents, L"Clive")),
              "C:\\Docs\\Sensory Software\\The Grid 2\\Users\\Clive\\Settings0\\settings.xml");
    EXPECT_EQ(Text(GridFilePath(documents, L"Clive", L"Main")),
              "C:\\Docs\\Sensory Software\\The Grid 2\\Users\\Clive\\Grids\\Main\\grid.xml");
    // A refused name gives an empty path instead of a shortened or repaired one, and one bad part
    // is enough, here the grid name beside a good user name.
    EXPECT_EQ(GridFilePath(documents, L"Clive", L"..\\..\\..\\..\\..\\Outside").length, 0u);
    EXPECT_EQ(GridSettingsFilePath(documents, L"..").length, 0u);

    // Without a full documents path (a failed folder lookup gives none) no path leads anywhere.
    for (const wchar_t* folder : {L"", L"Docs", L"\\Docs", L"\\", L"C:Docs"}) {
        // None of these is a full path. "Docs" depends on the current folder, "\Docs" on the
        // current drive and "C:Docs" on the current folder of drive C, so the file reached would
        // change with the state of the process.
        SCOPED_TRACE(Text(folder));
        EXPECT_EQ(GridLogPath(folder).length, 0u);
        EXPECT_EQ(GridSettingsFilePath(folder, L"Clive").length, 0u);
        EXPECT_EQ(GridFilePath(folder, L"Clive", L"Main").length, 0u);
    }
    // A network share is a full path without a drive letter and must still be accepted.
    EXPECT_EQ(Text(GridLogPath(L"\\\\server\\Public")),
              "\\\\server\\Public\\Sensory Software\\Diagnostic Logs\\Grid2.log");
}

// Hands over the bytes with their length; an empty optional means the text could not be read as a
// grid.
std::optional<GridLayout> LayoutOf(const std::string& xml) {
    return ParseGridLayout(xml.data(), xml.size());
}

TEST(TheGrid2Xml, OnlyCellsThatDoSomethingAreReadWithTheirSpans) {
    // The first cell counts for its command, the third for its autocell and the fourth for a
    // commands element, even an empty one; the second has just a caption and is left out. The x of
    // " 0x3" is read as 3 despite the blank and the hexadecimal form. A magnification of 2 becomes
    // a span of 2, while -4 becomes 1.
    const std::optional<GridLayout> layout = LayoutOf(R"(<?xml version="1.0" encoding="utf-8"?>
<sensorygrid><grid><rows>3</rows><cols>4</cols><cells>
  <cell x="1" y="1"><commands><command ID="type"/></commands></cell>
  <cell x="2" y="1"><caption>a label only</caption></cell>
  <cell x=" 0x3" y="2"><autocell>1</autocell><magnifyx>2</magnifyx><magnifyy>-4</magnifyy></cell>
  <cell y="3"><commands/></cell>
</cells></grid></sensorygrid>)");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->rows, 3);
    EXPECT_EQ(layout->cols, 4);
    std::vector<std::string> cells;
    for (const GridCellEntry& c : layout->cells)
        cells.push_back(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.spanX) + "x" +
                        std::to_string(c.spanY));
    // The cell without an x is kept with column 0. Parsing does not judge positions;
    // ComputeGridCells later leaves out a cell in column 0.
    EXPECT_EQ(cells, (std::vector<std::string>{"1,1 1x1", "3,2 2x1", "0,3 1x1"}));

    // Cut off in the middle, as a half-written file would be: the rows already seen are not handed
    // out as a partial layout.
    EXPECT_FALSE(LayoutOf("<sensorygrid><grid><rows>3</rows>"));
    EXPECT_FALSE(LayoutOf(""));
    const std::string settingsXml = R"(<user><start><startgrid>Home</startgrid></start>
<appearance><showtitlebar>1</showtitlebar><titlebarfontsize>14</titlebarfontsize>
<titlebarfontname>Tahoma</titlebarfontname></appearance></user>)";
    const std::optional<GridUserSettings> settings = ParseGridUserSettings(settingsXml.data(), settingsXml.size());
    ASSERT_TRUE(settings);
    EXPECT_EQ(Text(settings->startGrid), "Home");
    EXPECT_TRUE(settings->showTitleBar);
    EXPECT_EQ(settings->titleBarFontSize, 14);
    EXPECT_EQ(Text(settings->titleBarFontName), "Tahoma");
}

TEST(TheGrid2Xml, AFileLargerThanAnyGridIsNotRead) {
    TempFolder folder(L"grid2-xml");
    const std::string cell = "<cell x=\"1\" y=\"1\"><commands/></cell>";
    // The padding sits in an XML comment, so the file grows while its grid stays the same single
    // cell. The stream is closed before the path is returned, so the reader finds the whole file.
    auto write = [&](const wchar_t* name, size_t padding) {
        const std::filesystem::path path = folder.Path() / name;
        std::ofstream(path, std::ios::binary)
            << "<sensorygrid><grid><rows>1</rows><cols>1</cols><cells>" << cell << "<!--" << std::string(padding, 'x')
            << "--></cells></grid></sensorygrid>";
        return StringW(path.wstring().c_str());
    };
    const std::optional<GridLayout> big = ReadGridLayout(write(L"big.xml", 1024 * 1024));
    ASSERT_TRUE(big) << "a grid of a megabyte is read";
    EXPECT_EQ(big->cells.size(), 1u);
    EXPECT_FALSE(ReadGridLayout(write(L"huge.xml", 3 * 1024 * 1024))) << "three megabytes are more than any grid";
    EXPECT_FALSE(ReadGridUserSettings(write(L"settings.xml", 3 * 1024 * 1024)));
}

TEST(TheGrid2Geometry, CellsFollowTheGridArea) {
    // An entry is column, row, column span and row span, counted from 1, and a span left out is 1.
    // The second cell covers columns 1 and 2, so it runs from the left edge of the first to the
    // right edge of the second, 12 to 495, with the gap between them included.
    GridLayout grid{3, 4, {{1, 1}, {1, 1, 2, 1}, {4, 3}}};
    const Rect<int> area = Inclusive(200, 150, 1206, 856);  // 1007 x 707
    std::vector<std::string> cells;
    for (const Rect<int>& cell : ComputeGridCells(grid, area))
        cells.push_back(Describe(cell));
    // The positions are relative to the area's corner: the first cell starts at 12,12 although the
    // area starts at 200,150.
    EXPECT_EQ(cells, (std::vector<std::string>{"12,12-245,229", "12,12-495,229", "761,478-995,695"}));

    struct Case {
        const char* name;
        GridLayout layout;
        Rect<int> area;
    };
    // Both edges count, so 0 to 99 is 100 pixels, which is still too small for cells. An area
    // whose right edge is -1 and left edge 0 has no pixels at all.
    const Case empty[] = {
        {"no rows", {0, 4, {{1, 1}}}, area},
        {"negative columns", {3, -4, {{1, 1}}}, area},
        {"100 pixels wide", grid, Inclusive(0, 0, 99, 500)},
        {"100 pixels high", grid, Inclusive(0, 0, 500, 99)},
        {"no area", grid, Inclusive(0, 0, -1, -1)},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ComputeGridCells(c.layout, c.area).empty());
    }
}

TEST(TheGrid2Geometry, CellsReachNoFurtherThanTheGridArea) {
    const Rect<int> area = Inclusive(200, 150, 1206, 856);  // 1007 x 707: W = 1006, H = 706
    struct Case {
        const char* name;
        GridCellEntry cell;
        const char* clipped;  // empty: left out
    };
    // A cell that starts inside the grid is cut at the area's edge, not at the end of the last
    // column or row: column 4 with a span of 3 would reach column 6 and ends at 1006, not at 995.
    // A cell that starts outside the grid is dropped entirely, whatever its span.
    const Case cases[] = {
        {"the last column magnified three times", {4, 3, 3, 1}, "761,478-1006,695"},
        {"the first row magnified five times", {1, 1, 1, 5}, "12,12-245,706"},
        {"column 0", {0, 1}, ""},
        {"a column after the last", {5, 1}, ""},
        {"a row after the last", {1, 4}, ""},
        {"a negative column", {-3, 2, 2, 1}, ""},
        {"a cell inside", {2, 2}, "261,245-495,462"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rect<int>> cells = ComputeGridCells(GridLayout{3, 4, {c.cell}}, area);
        if (*c.clipped == 0) {
            EXPECT_TRUE(cells.empty());
        } else {
            ASSERT_EQ(cells.size(), 1u);
            EXPECT_EQ(Describe(cells[0]), c.clipped);
        }
    }
}

TEST(TheGrid2Geometry, AbsurdNumbersNeitherOverflowNorGiveCellsOutsideTheRange) {
    // The widest area there is, and cells far beyond any grid: the products need 64 bits and more.
    const Rect<int> huge = Inclusive(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    GridLayout layout{1, 1, {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, 1}, {1, 1}}};
    const std::vector<Rect<int>> cells = ComputeGridCells(layout, huge);
    ASSERT_EQ(cells.size(), 0u) << "every cell here lies outside the 32-bit range";

    // The far column is dropped without disturbing its neighbours: the two good cells keep their
    // order, so index 1 is the cell {2, 2}.
    GridLayout ordinary{2, 2, {{1, 1}, {2, 2}, {2000000000, 1}}};
    const std::vector<Rect<int>> some = ComputeGridCells(ordinary, Inclusive(0, 0, 999, 999));
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(Describe(some[1]), "508,508-988,988");
}

TEST(TheGrid2TitleBar, TheOffsetIsTheSecondDarkRowDownAFifthOfTheHeight) {
    constexpr int kHeight = 300;  // rows are searched down to 60
    // Builds the pixel column as long as the part that is searched, 300 / 5 = 60 rows of light
    // grey. The dark rows must therefore lie below 60.
    auto column = [](std::vector<int> darkRows) {
        std::vector<uint32_t> pixels(kHeight / 5, 0xFFC8C8C8);
        for (int row : darkRows)
            pixels[row] = 0xFF0A0A0A;  // red, green and blue 10: dark
        return pixels;
    };
    struct Case {
        std::vector<int> darkRows;
        int offset;
    };
    // In the last case row 2 is the first one looked at, and row 12, exactly 10 further down,
    // already counts as the second line.
    const Case cases[] = {
        {{4, 31}, 31},    {{4, 10, 31}, 31},  // a dark row within 10 of the first is skipped
        {{1, 4, 31}, 31},                     // rows 0 and 1 are not looked at
        {{4}, 60},                            // no second line: a fifth of the height
        {{}, 70},                             // no line at all: 10 more
        {{2, 12}, 12},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> pixels = column(c.darkRows);
        EXPECT_EQ(TitleBarOffsetOf(pixels.data(), kHeight), c.offset);
    }
    // A fifth of 9 is 1, which ends before row 2, where the search starts. No pixel is read, so
    // the null pointer is allowed here. The result is 12, not the 1 + 10 that the case without
    // lines would suggest.
    EXPECT_EQ(TitleBarOffsetOf(nullptr, 9), 12) << "a client area too low for a column to look at";
}

}  // namespace
