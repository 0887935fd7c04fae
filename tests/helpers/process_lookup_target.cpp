// A process for the process-lookup tests to find and end: it waits (60 s at most) and exits 7.
#include <windows.h>

int wmain() {
    Sleep(60000);
    return 7;
}
