#include "core/PipeSecurity.h"

#include <sddl.h>

#include "core/Log.h"

PipeSecurity::PipeSecurity() {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSecuritySddl, SDDL_REVISION_1, descriptor_.Put(),
                                                              nullptr)) {
        const DWORD error = GetLastError();
        LogWin32Failure(L"Pipe security", L"ConvertStringSecurityDescriptorToSecurityDescriptorW", error);
        return;
    }
    attributes_ = {sizeof attributes_, descriptor_.Get(), FALSE};
}

DWORD CountPipeInstances(HANDLE serverEnd) {
    DWORD instances = 0;
    if (!GetNamedPipeHandleStateW(serverEnd, nullptr, &instances, nullptr, nullptr, nullptr, 0))
        return 0;
    return instances;
}
