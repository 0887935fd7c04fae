// Answers the Windows version rule for the version given by Wine's per-program setting: exits 1
// when Windows is at least 6.<first argument>, 0 when not, 2 without an argument.
#include <cwchar>

#include "core/WindowsVersion.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    return IsWindowsVersionAtLeast(static_cast<uint32_t>(std::wcstoul(argv[1], nullptr, 10))) ? 1 : 0;
}
