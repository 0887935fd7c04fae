/*
 * Answers both questions from process tokens: a token is opened for query only, its information is
 * copied into a byte buffer, and the SIDs are read in place there. A token that cannot be opened
 * or read gives an empty text or false.
 */
#include "core/UserIdentity.h"

#include <sddl.h>

#include <vector>

#include "core/UniqueHandle.h"

namespace {

// One block of token information; empty when it cannot be read.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    // Asked without a buffer, the call fails but stores the needed byte count in size; a size
    // still 0 means there is nothing to read.
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

UniqueKernelHandle OpenQueryToken(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return UniqueKernelHandle();
    return UniqueKernelHandle(token);
}

bool IsMediumIntegrityOrAbove(HANDLE token) {
    const std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel);
    if (label.empty())
        return false;
    // The SID pointer leads into label's own bytes, so label must outlive its use.
    PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    // The last sub-authority is the integrity level: low, 0x1000, fails against medium, 0x2000,
    // while high, 0x3000, passes.
    return count > 0 && *GetSidSubAuthority(sid, count - 1) >= SECURITY_MANDATORY_MEDIUM_RID;
}

}  // namespace

std::wstring CurrentUserSidText() {
    UniqueKernelHandle token = OpenQueryToken(GetCurrentProcess());
    if (!token)
        return {};
    const std::vector<BYTE> user = TokenInformation(token.Get(), TokenUser);
    if (user.empty())
        return {};
    UniqueLocalMemory<wchar_t*> text;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, text.Put()))
        return {};
    // The return value copies the characters before text frees their block with LocalFree.
    return text.Get();
}

bool ProcessRunsAsCurrentUser(DWORD processId) {
    if (processId == GetCurrentProcessId())
        return true;
    // While this handle is open the id cannot pass to another process, so the checks below all
    // concern the same one.
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    DWORD exitCode = 0;
    // An ended process serves nothing, and its id may already name another one.
    if (!process || !GetExitCodeProcess(process.Get(), &exitCode) || exitCode != STILL_ACTIVE)
        return false;
    UniqueKernelHandle theirToken = OpenQueryToken(process.Get());
    UniqueKernelHandle ourToken = OpenQueryToken(GetCurrentProcess());
    if (!theirToken || !ourToken)
        return false;
    const std::vector<BYTE> theirs = TokenInformation(theirToken.Get(), TokenUser);
    const std::vector<BYTE> ours = TokenInformation(ourToken.Get(), TokenUser);
    if (theirs.empty() || ours.empty())
        return false;
    const SID_AND_ATTRIBUTES& theirUser = reinterpret_cast<const TOKEN_USER*>(theirs.data())->User;
    const SID_AND_ATTRIBUTES& ourUser = reinterpret_cast<const TOKEN_USER*>(ours.data())->User;
    return EqualSid(theirUser.Sid, ourUser.Sid) && (theirUser.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0 &&
           !IsTokenRestricted(theirToken.Get()) && IsMediumIntegrityOrAbove(theirToken.Get());
}
