// The program's side of the hook pipe in a process of its own, for the test of a hook library that
// refuses: hook_pipe_host <pipe> creates the hook pipe (which ends the process with 1 when the
// library's set-up fails), destroys it again and exits 0.
#include <windows.h>

#include "gaze/HookPipe.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    delete new HookPipe(argv[1]);
    return 0;
}
