// Writes log entries through the process-wide log, then exits: log_writer.exe level text [level text ...]
// Run with TMP and TEMP pointing at a test folder, the log files land there.
#include <windows.h>

#include <cwchar>

#include "core/Log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc % 2 != 1)
        return 2;
    for (int i = 1; i + 1 < argc; i += 2)
        LogLine(_wtoi(argv[i]), argv[i + 1]);
    return 0;
}
