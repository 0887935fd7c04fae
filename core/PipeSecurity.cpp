#include "core/PipeSecurity.h"

#include <sddl.h>

#include "core/Log.h"

PipeSecurity::PipeSecurity() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSecuritySddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        const DWORD error = GetLastError();
        LogWin32Failure(L"Pipe security", L"ConvertStringSecurityDescriptorToSecurityDescriptorW", error);
        return;
    }
    descriptor_.Reset(descriptor);
    attributes_ = {sizeof attributes_, descriptor, FALSE};
}

DWORD CountPipeInstances(HANDLE serverEnd) {
    DWORD instances = 0;
    if (!GetNamedPipeHandleStateW(serverEnd, nullptr, &instances, nullptr, nullptr, nullptr, 0))
        return 0;
    return instances;
}
