// A process that uses the stand-in tracker library, for the tests of its initial script and its
// control pipe: it loads the library beside it, starts the server (its first call) and waits to
// be ended. After 60 s it ends its server and itself.
#include <windows.h>

#include "core/ModuleFiles.h"
#include "standins/quarvel/QuarvelSimControl.h"

int wmain() {
    HMODULE library = LoadLibraryBesideProgram(kQvLibraryFileName);
    if (!library)
        return 2;
    auto start = reinterpret_cast<decltype(&qv_Start)>(reinterpret_cast<void*>(GetProcAddress(library, "qv_Start")));
    auto command =
        reinterpret_cast<QvSimCommandFunction>(reinterpret_cast<void*>(GetProcAddress(library, "qvsim_Command")));
    if (!start || !command)
        return 3;
    start();
    Sleep(60000);
    command("stop-server", nullptr, 0);
    return 0;
}
