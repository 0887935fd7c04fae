// Who may open the program's named pipes, and who may serve them.
//
// Only processes of the user this process runs as may open a pipe: the DACL grants that user's
// SID, read from the process token at run time, and nobody else. The mandatory label is low with
// no-write-up, so the hook code inside the same user's sandboxed (low-integrity) programs still
// reaches the hook pipe. Nobody may add a server instance: CreatePipeInstances makes every
// instance a pipe will ever have at once, up to the pipe's cap, and then takes the right to create
// instances out of the DACL. The servers reject remote clients themselves
// (PIPE_REJECT_REMOTE_CLIENTS).
#pragma once

#include <windows.h>

#include <vector>

#include "core/UniqueHandle.h"

// What a client of the program's pipes is granted: generic read and write (0x12019f) without
// FILE_CREATE_PIPE_INSTANCE, which FILE_GENERIC_WRITE includes (it is FILE_APPEND_DATA).
inline constexpr DWORD kPipeClientRights = (FILE_GENERIC_READ | FILE_GENERIC_WRITE) & ~FILE_CREATE_PIPE_INSTANCE;
// While the program makes its instances it needs the right to create them too: Windows checks it
// for every instance after the first.
inline constexpr DWORD kPipeServerRights = kPipeClientRights | FILE_CREATE_PIPE_INSTANCE;

class PipeSecurity {
public:
    // The low label and a DACL that grants userRights to the current user alone.
    explicit PipeSecurity(DWORD userRights);
    PipeSecurity(const PipeSecurity&) = delete;
    PipeSecurity& operator=(const PipeSecurity&) = delete;

    // Not inheritable. Null when the descriptor could not be built: the system's default
    // security (full control for the creator, read access for everyone) then applies.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }
    // The descriptor's DACL; null without a descriptor.
    PACL Dacl() const;

private:
    UniqueLocalMemory<PSECURITY_DESCRIPTOR> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// The server ends of a pipe of exactly count instances, all of them this process's, each with
// buffers of bufferBytes: the pipe's cap is count, so once they exist nobody can add another.
// openMode and pipeMode are those of CreateNamedPipeW (the first-instance flag is added here).
// Empty when the name is served by someone else already, or when someone else's instance turns up
// among ours (Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE), or when the pipe cannot be created;
// GetLastError tells which (ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED or ERROR_PIPE_BUSY for a
// name that someone else holds).
std::vector<UniqueFile> CreatePipeInstances(const wchar_t* name, DWORD openMode, DWORD pipeMode, DWORD count,
                                            DWORD bufferBytes);

// Whether an error of CreatePipeInstances means that someone else holds the name.
bool IsPipeNameTaken(DWORD error);

// How many instances the pipe of this server end has, ours and anyone else's; 0 when it cannot be
// told.
DWORD CountPipeInstances(HANDLE serverEnd);
