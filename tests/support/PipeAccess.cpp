/*
 * Examines a named pipe from the client's side in two ways. ReadPipeAccess opens it just to read
 * its security descriptor, picks out the DACL entry and the integrity label, and runs access
 * checks on the descriptor with this process's token. OpenWithoutTheUsersSid makes a real open
 * under a token whose user SID no longer grants anything, and reports how that ended. Both rest on
 * the same token helpers.
 */
#include "support/PipeAccess.h"

#include <aclapi.h>
#include <sddl.h>

#include <thread>
#include <vector>

#include "core/UniqueHandle.h"

namespace {

// The first call only asks for the size. The TOKEN_USER at the start of the buffer points to a SID
// inside that buffer, so the vector must outlive every use of the SID.
std::vector<BYTE> TokenUserOf(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

UniqueKernelHandle ProcessToken(DWORD access) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), access, &token))
        return UniqueKernelHandle();
    return UniqueKernelHandle(token);
}

// What an access check grants this process's token under descriptor when it asks for wanted;
// 0 when nothing.
DWORD Granted(PSECURITY_DESCRIPTOR descriptor, DWORD wanted) {
    UniqueKernelHandle primary = ProcessToken(TOKEN_DUPLICATE | TOKEN_QUERY);
    HANDLE impersonation = nullptr;
    // AccessCheck takes only an impersonation token, and a process token is a primary one.
    if (!primary || !DuplicateToken(primary.Get(), SecurityImpersonation, &impersonation))
        return 0;
    UniqueKernelHandle token(impersonation);
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    BYTE privileges[256];
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    // A successful call only means that the check ran; status holds the verdict.
    if (!AccessCheck(descriptor, token.Get(), wanted, &mapping, reinterpret_cast<PRIVILEGE_SET*>(privileges),
                     &privilegesSize, &granted, &status) ||
        !status)
        return 0;
    return granted;
}

}  // namespace

std::wstring ThisUsersSid() {
    UniqueKernelHandle token = ProcessToken(TOKEN_QUERY);
    const std::vector<BYTE> user = token ? TokenUserOf(token.Get()) : std::vector<BYTE>();
    UniqueLocalMemory<wchar_t*> text;
    if (user.empty() || !ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, text.Put()))
        return {};
    return text.Get();
}

PipeAccess ReadPipeAccess(const std::wstring& pipeName) {
    PipeAccess access;
    // READ_CONTROL suffices for the owner, group, DACL and label. The open still connects to a
    // pipe instance, so it fails while all are busy.
    UniqueFile client(CreateFileW(pipeName.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Both lists will point into descriptor and must not be used after it is freed.
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    if (!client || GetSecurityInfo(client.Get(), SE_KERNEL_OBJECT,
                                   OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                       LABEL_SECURITY_INFORMATION,
                                   nullptr, nullptr, &dacl, &sacl, descriptor.Put()) != ERROR_SUCCESS)
        return access;
    access.readable = true;
    if (dacl) {
        access.aceCount = dacl->AceCount;
        void* ace = nullptr;
        // A second entry of whatever kind leaves allowsOnlyTheUser as it was initialised.
        if (dacl->AceCount == 1 && GetAce(dacl, 0, &ace)) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            UniqueLocalMemory<wchar_t*> sid;
            access.allowsOnlyTheUser = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                                       ConvertSidToStringSidW(&allowed->SidStart, sid.Put()) &&
                                       ThisUsersSid() == sid.Get();
            access.userMask = allowed->Mask;
        }
    }
    void* label = nullptr;
    if (sacl && sacl->AceCount == 1 && GetAce(sacl, 0, &label)) {
        auto* mandatory = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(label);
        PSID sid = &mandatory->SidStart;
        // The integrity level is the last part of the label's SID: S-1-16-4096 has one
        // subauthority, so index 0 gives 4096, the low level.
        access.lowLabelNoWriteUp =
            mandatory->Header.AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE &&
            (mandatory->Mask & SYSTEM_MANDATORY_LABEL_NO_WRITE_UP) != 0 &&
            *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1) == SECURITY_MANDATORY_LOW_RID;
    }
    // FILE_GENERIC_WRITE would not do here: it includes FILE_APPEND_DATA, which is the same bit as
    // FILE_CREATE_PIPE_INSTANCE, the right checked separately below.
    const DWORD clientRights = FILE_GENERIC_READ | FILE_WRITE_DATA;
    access.grantedToThisUser = Granted(descriptor.Get(), clientRights);
    access.mayCreateInstances = Granted(descriptor.Get(), FILE_CREATE_PIPE_INSTANCE) != 0;
    return access;
}

RestrictedOpen OpenWithoutTheUsersSid(const std::wstring& pipeName) {
    UniqueKernelHandle token = ProcessToken(TOKEN_ALL_ACCESS);
    const std::vector<BYTE> user = token ? TokenUserOf(token.Get()) : std::vector<BYTE>();
    if (user.empty())
        return RestrictedOpen::NotHonoured;
    // A disabled SID stays in the token for deny entries only, so an entry that allows the user no
    // longer matches.
    SID_AND_ATTRIBUTES disable{reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, 0};
    HANDLE restricted = nullptr;
    if (!CreateRestrictedToken(token.Get(), 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted))
        return RestrictedOpen::NotHonoured;
    UniqueKernelHandle restrictedToken(restricted);
    // Reads the new token back to see that the user really became deny-only; otherwise the outcome
    // of the open would prove nothing.
    const std::vector<BYTE> restrictedUser = TokenUserOf(restrictedToken.Get());
    if (restrictedUser.empty() ||
        (reinterpret_cast<const TOKEN_USER*>(restrictedUser.data())->User.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0)
        return RestrictedOpen::NotHonoured;
    HANDLE impersonation = nullptr;
    if (!DuplicateToken(restrictedToken.Get(), SecurityImpersonation, &impersonation))
        return RestrictedOpen::NotHonoured;
    UniqueKernelHandle impersonationToken(impersonation);

    // Stays so when the thread cannot take on the token.
    RestrictedOpen result = RestrictedOpen::NotHonoured;
    // A thread of its own keeps the caller's identity unchanged, and the join makes result ready
    // to read.
    std::thread opener([&] {
        if (!SetThreadToken(nullptr, impersonationToken.Get()))
            return;
        UniqueFile client(
            CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // Taken before RevertToSelf, which may overwrite the last error.
        const DWORD error = GetLastError();
        RevertToSelf();
        result = client                         ? RestrictedOpen::Opened
                 : error == ERROR_ACCESS_DENIED ? RestrictedOpen::Refused
                                                : RestrictedOpen::Failed;
    });
    opener.join();
    return result;
}
