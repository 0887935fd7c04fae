/*
 * Binds four window-manager and theme functions by name into one table and publishes it through an
 * atomic flag, before which readers get an all-null table.
 */
#include "ui/DwmFunctions.h"

#include <atomic>
#include <mutex>

namespace {

DwmFunctions functions;
std::atomic<bool> loaded{false};

template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
    // A library that did not load leaves its pointers null, so callers test each pointer even
    // after loading.
    if (!module)
        return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void LoadDwmFunctions() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded for the life of the process, as the bound pointers are.
        HMODULE dwm = LoadLibraryW(L"DWMAPI.dll");
        functions.defWindowProc = Bind<DwmFunctions::DefWindowProcFn>(dwm, "DwmDefWindowProc");
        functions.isCompositionEnabled = Bind<DwmFunctions::IsCompositionEnabledFn>(dwm, "DwmIsCompositionEnabled");
        functions.extendFrameIntoClientArea =
            Bind<DwmFunctions::ExtendFrameIntoClientAreaFn>(dwm, "DwmExtendFrameIntoClientArea");
        HMODULE theme = LoadLibraryW(L"UXTheme.dll");
        functions.drawThemeTextEx = Bind<DwmFunctions::DrawThemeTextExFn>(theme, "DrawThemeTextEx");
        // Must stay the last step: a reader that sees the flag set also sees the pointers written
        // before it.
        loaded.store(true, std::memory_order_release);
    });
}

const DwmFunctions& Dwm() {
    static const DwmFunctions none;
    return loaded.load(std::memory_order_acquire) ? functions : none;
}
