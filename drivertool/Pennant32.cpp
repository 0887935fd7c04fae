// Pennant32.exe: the driver tool's entry; everything else is in the tessivo_drivertool library.
#include "drivertool/DriverTool.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    SystemDeviceApi api;
    return RunDriverTool(commandLine ? commandLine : L"", api);
}
