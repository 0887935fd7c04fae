// What the shortcut keys must know of typing in the program's own windows: while a text edit is
// shown or a shortcut recorder exists, key presses belong to them and trigger no shortcut.
#pragma once

#include <atomic>
#include <cstdint>

// The number of text edits shown now; changed atomically by the edits.
extern std::atomic<int32_t> VisibleEditCount;
// The number of shortcut recorders that exist; non-zero while one does.
extern std::atomic<int32_t> ShortcutRecorderActive;
