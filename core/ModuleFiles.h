// Files that lie beside the program, as an installed program has them.
#pragma once

#include <windows.h>

#include <string>

// The full path of the running program's executable; empty when it cannot be read.
std::wstring ProgramPath();

// The folder of the running program, with a trailing backslash; empty when it cannot be read.
std::wstring ProgramFolder();

// Loads a library from the program's own folder by full path, never through the search path,
// so a file of the same name elsewhere (the current folder, PATH) is not loaded and run.
// Null when it is missing or cannot be loaded.
HMODULE LoadLibraryBesideProgram(const wchar_t* fileName);
