#include "core/PipeSecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "core/Log.h"
#include "core/UserIdentity.h"

PipeSecurity::PipeSecurity(DWORD userRights) {
    const std::wstring user = CurrentUserSidText();
    if (user.empty()) {
        LogLine(logger::Warning, L"Pipe security: the current user's SID cannot be read");
        return;
    }
    wchar_t rights[16];
    swprintf(rights, std::size(rights), L"0x%lx", static_cast<unsigned long>(userRights));
    const std::wstring sddl = L"S:(ML;;NW;;;LW)D:(A;;" + std::wstring(rights) + L";;;" + user + L")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, descriptor_.Put(),
                                                              nullptr)) {
        const DWORD error = GetLastError();
        LogWin32Failure(L"Pipe security", L"ConvertStringSecurityDescriptorToSecurityDescriptorW", error);
        return;
    }
    attributes_ = {sizeof attributes_, descriptor_.Get(), FALSE};
}

PACL PipeSecurity::Dacl() const {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor_ || !GetSecurityDescriptorDacl(descriptor_.Get(), &present, &dacl, &defaulted) || !present)
        return nullptr;
    return dacl;
}

std::vector<UniqueFile> CreatePipeInstances(const wchar_t* name, DWORD openMode, DWORD pipeMode, DWORD count,
                                            DWORD bufferBytes) {
    PipeSecurity whileCreating(kPipeServerRights);
    SECURITY_ATTRIBUTES* attributes = whileCreating.Attributes();
    auto create = [&](DWORD flags) {
        return UniqueFile(
            CreateNamedPipeW(name, openMode | flags, pipeMode, count, bufferBytes, bufferBytes, 0, attributes));
    };
    // The first instance may change the pipe's security afterwards (WRITE_DAC).
    const DWORD firstFlags = FILE_FLAG_FIRST_PIPE_INSTANCE | WRITE_DAC;
    std::vector<UniqueFile> instances;
    UniqueFile first = create(firstFlags);
    if (!first && attributes && !IsPipeNameTaken(GetLastError())) {
        attributes = nullptr;  // the default security rather than no pipe at all
        first = create(firstFlags);
    }
    if (!first)
        return instances;
    instances.push_back(std::move(first));
    auto giveUp = [&instances](DWORD error) {
        instances.clear();
        SetLastError(error);
        return std::vector<UniqueFile>();
    };
    while (instances.size() < count) {
        // Fails with ERROR_PIPE_BUSY when someone else's instance has taken a place.
        UniqueFile next = create(0);
        if (!next)
            return giveUp(GetLastError());
        instances.push_back(std::move(next));
    }
    // More than ours: the name was someone else's before we came.
    if (CountPipeInstances(instances.front().Get()) != count)
        return giveUp(ERROR_ALREADY_EXISTS);

    // The cap is reached, so nobody can add an instance now; the right to create one leaves the
    // DACL all the same, so that only the program could ever have used it.
    if (attributes) {
        PipeSecurity forClients(kPipeClientRights);
        const DWORD error = SetSecurityInfo(instances.front().Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, forClients.Dacl(), nullptr);
        if (error != ERROR_SUCCESS)
            LogWin32Failure(L"Pipe security", L"SetSecurityInfo", error);
    }
    return instances;
}

bool IsPipeNameTaken(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY;
}

DWORD CountPipeInstances(HANDLE serverEnd) {
    DWORD instances = 0;
    if (!GetNamedPipeHandleStateW(serverEnd, nullptr, &instances, nullptr, nullptr, nullptr, 0))
        return 0;
    return instances;
}
