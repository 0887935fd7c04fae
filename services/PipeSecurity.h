// Who may open the program's named pipes. Processes of every integrity level on this machine,
// low included (hook code runs inside sandboxed programs too), get read and write access; the
// servers reject remote clients themselves (PIPE_REJECT_REMOTE_CLIENTS).
#pragma once

#include <windows.h>

#include "core/UniqueHandle.h"

// A mandatory label of low integrity with no-write-up, and a DACL that grants generic read and
// write (0x12019f) to Everyone.
inline constexpr wchar_t kPipeSecuritySddl[] = L"S:(ML;;NW;;;LW)D:(A;;0x12019f;;;WD)";

class PipeSecurity {
public:
    PipeSecurity();
    PipeSecurity(const PipeSecurity&) = delete;
    PipeSecurity& operator=(const PipeSecurity&) = delete;

    // Not inheritable. Null when the descriptor could not be built: the system's default
    // security then applies.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    struct LocalFreeTraits {
        static PSECURITY_DESCRIPTOR Invalid() noexcept { return nullptr; }
        static void Close(PSECURITY_DESCRIPTOR p) noexcept { LocalFree(p); }
    };

    UniqueHandle<PSECURITY_DESCRIPTOR, LocalFreeTraits> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};
