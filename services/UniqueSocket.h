// Owner of a Windows Sockets socket, in the pattern of core/UniqueHandle.h.
#pragma once

#include <winsock2.h>

#include "core/UniqueHandle.h"

struct SocketTraits {
    static SOCKET Invalid() noexcept { return INVALID_SOCKET; }
    static void Close(SOCKET s) noexcept { closesocket(s); }
};

using UniqueSocket = UniqueHandle<SOCKET, SocketTraits>;
