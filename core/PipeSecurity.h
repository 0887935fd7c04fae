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
    UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// How many instances the pipe of this server end has, ours and anyone else's; 0 when it cannot be
// told. Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE, so a server compares the count with the
// instances it holds itself to learn that nobody else serves its name.
DWORD CountPipeInstances(HANDLE serverEnd);
