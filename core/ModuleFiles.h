// The program's own module, and files that lie beside the program as an installed program has them.
#pragma once

#include <windows.h>

#include <string>

// The module this code is linked into: the program, or a test program. Window classes and icons are
// registered on it, so they stay the program's whichever module creates the window.
HMODULE GetOwnModuleHandle();

// The full path of the running program's executable; empty when it cannot be read.
std::wstring ProgramPath();

// The folder of the running program, with a trailing backslash; empty when it cannot be read.
std::wstring ProgramFolder();

// Loads a library from the program's own folder by full path, never through the search path,
// so a file of the same name elsewhere (the current folder, PATH) is not loaded and run.
// Null when it is missing or cannot be loaded.
HMODULE LoadLibraryBesideProgram(const wchar_t* fileName);
