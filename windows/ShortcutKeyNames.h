// The names under which the settings window shows the keys of the keyboard shortcuts.
#pragma once

#include "core/LocalizedText.h"

// The name of a virtual-key code: a resource text for "no key", a word for the common
// keys, "F5", "num 7", the letter or digit itself, else the code in decimal.
LocalizedText ShortcutKeyName(int virtualKey);
