// Our stand-in for The Grid 2, the outside program whose screens are grids of cells. It is only
// what the program relies on: a main window of class "ThunderRT6FormDC" whose title contains
// "The Grid 2", a diagnostic log it appends its marker lines to, and a user's settings.xml and
// grid.xml files under "<documents>\Sensory Software". Its window draws the cells of the grid it
// shows and records every click a cell receives, so tests can check where the program clicked.
//
//   TheGrid2Standin.exe <documents folder> <record file> <left> <top> <width> <height> [script]
//
// The window is a borderless popup at the given screen rectangle, so its client area is exactly
// that rectangle. The record file gets one line per event, written as it happens:
//   <tick ms> ready <window handle>
//   <tick ms> click <grid> <column> <row> <screen x> <screen y>   (press and release in one cell)
//   <tick ms> miss <screen x> <screen y>                           (a click outside every cell)
//
// Commands, separated by ";" or line breaks, as the script argument or as the text (UTF-16) of a
// WM_COPYDATA message sent to the window, which answers 1 when every command was done, else 0:
//   user <name> [<start grid>]    writes the user's settings.xml, logs "Applying user settings for:"
//   grid <name> <cols> <rows> [<x>,<y>[,<sx>,<sy>] ...]
//                                 writes grid.xml for the user (all cells, or only those listed,
//                                 with their spans), shows the grid and logs its jump.to line
//   home                          logs the jump.home line and shows the user's start grid
//   title-bar on|off              The Grid 2's own title bar inside the window, in settings.xml too
//   log <text>                    appends a line of text to the log as it is
//   new-log                       starts the log afresh (empty), as a restarted Grid 2 does
//
// The cells are laid out as The Grid 2 lays them out: with W and H one less than the grid area's
// width and height, cell (c, r) spanning (sx, sy), both from 0, covers
//   left (W-7)*c/cols + 12, top (H-7)*r/rows + 12, right (W-7)*(c+sx)/cols - 4,
//   bottom (H-7)*(r+sy)/rows - 4   (inclusive, relative to the grid area).
#pragma once

inline constexpr wchar_t kGrid2StandinClass[] = L"ThunderRT6FormDC";
inline constexpr wchar_t kGrid2StandinExe[] = L"TheGrid2Standin.exe";
// The title bar drawn inside the client area ends at this row (a dark line), where the grid
// area begins.
inline constexpr int kGrid2StandinTitleBarRows = 31;
