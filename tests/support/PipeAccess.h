// Who may use a named pipe, as a client sees it: the security the system holds for the pipe, what
// an access check grants this process's token under it, and whether a token without this user's
// SID gets in.
//
// Wine 8 enforces no pipe security: it neither checks a pipe's DACL when a client opens it or a
// server adds an instance, nor honours restricted tokens (CreateRestrictedToken leaves the user's
// SID enabled, CreateProcessAsUser ignores the token, an integrity level cannot be lowered). It
// does keep and report a pipe's descriptor and evaluates one against a token in AccessCheck, and it
// caps a pipe's instances. So under Wine a pipe's access is judged by its descriptor and by
// AccessCheck; the open with a restricted token runs where the system honours such tokens.
#pragma once

#include <windows.h>

#include <string>

struct PipeAccess {
    bool readable = false;  // the descriptor could be read through a client end
    int aceCount = 0;
    bool allowsOnlyTheUser = false;   // one ACE, allowing this process's user
    DWORD userMask = 0;               // what that ACE grants
    bool lowLabelNoWriteUp = false;   // mandatory label: low integrity, no-write-up
    DWORD grantedToThisUser = 0;      // AccessCheck of this process's token for a client's rights
    bool mayCreateInstances = false;  // AccessCheck of this process's token for FILE_CREATE_PIPE_INSTANCE
};

PipeAccess ReadPipeAccess(const std::wstring& pipeName);

enum class RestrictedOpen { Refused, Opened, Failed, NotHonoured };
// Opens the pipe on a thread that impersonates this process's token with its user's SID made
// deny-only: Refused when access is denied, Failed for any other failure, NotHonoured when the
// system ignores the restriction (Wine).
RestrictedOpen OpenWithoutTheUsersSid(const std::wstring& pipeName);

// This process's user SID as text.
std::wstring ThisUsersSid();
