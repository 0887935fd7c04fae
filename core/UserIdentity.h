// Who a process runs as. The program's named pipes are meant for the user it runs as and nobody
// else: their security names that user's SID, and a pipe found served by someone must be served by
// a process of that same user before the program trusts it.
#pragma once

#include <windows.h>

#include <string>

// The SID of the user this process runs as, in its text form ("S-1-5-21-..."), from the process
// token; empty when the token cannot be read.
std::wstring CurrentUserSidText();

// Whether the process runs as the user this process runs as, with that user's own rights: its
// token names the same user (not merely as a deny-only entry), is not a restricted token and is
// of medium integrity or above (a sandboxed program of the same user does not count). False when
// the process has ended or cannot be examined, as a process of another user usually cannot.
bool ProcessRunsAsCurrentUser(DWORD processId);
