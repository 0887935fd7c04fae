/*
 * Parses the line, runs the one action it names and turns that choice into the exit code; folder
 * and INF names are parsed only for an install.
 */
#include "drivertool/DriverTool.h"

#include "drivertool/CommandLine.h"
#include "drivertool/DriverActions.h"

int RunDriverTool(std::wstring_view commandLine, DeviceApi& api) {
    DriverCommand command = ParseCommandLine(commandLine);
    switch (command.action) {
    case DriverAction::Reenumerate: ReenumerateDeviceTree(api); return 0;
    case DriverAction::Remove: RemoveSupportedDevices(api); return 0;
    case DriverAction::Install: InstallDriverPackages(api, ParseInstallArguments(command.arguments)); return 0;
    case DriverAction::None: break;
    }
    return 1;
}
