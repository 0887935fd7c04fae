// Desktop Window Manager and theme functions, bound by name once at start-up: a system without
// them (or with a stub) still runs, and the glass frame and DWM's own message handling are skipped.
#pragma once

#include <windows.h>
#include <uxtheme.h>

struct DwmFunctions {
    using DefWindowProcFn = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM, LRESULT*);
    using IsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);
    using ExtendFrameIntoClientAreaFn = HRESULT(WINAPI*)(HWND, const MARGINS*);
    using DrawThemeTextExFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, RECT*, const void*);

    DefWindowProcFn defWindowProc = nullptr;
    IsCompositionEnabledFn isCompositionEnabled = nullptr;
    ExtendFrameIntoClientAreaFn extendFrameIntoClientArea = nullptr;
    DrawThemeTextExFn drawThemeTextEx = nullptr;
};

// Binds the functions on the first call; later calls change nothing.
void LoadDwmFunctions();
// All null until LoadDwmFunctions ran.
const DwmFunctions& Dwm();
