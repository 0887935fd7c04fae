// Waiting on a thread that may own windows. A plain wait there can deadlock: the thread being waited
// for may be sending a message to this thread's windows (a synchronous marshalled call) and cannot
// finish until it is handled. These waits handle incoming sent messages while they wait; posted
// messages stay queued.
#pragma once

#include <windows.h>

// Waits without a time limit until object is signalled. False when the wait itself failed.
bool WaitHandlingSentMessages(HANDLE object);
