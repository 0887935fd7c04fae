// Pennant32, the driver tool: a windowless program, run with administrator rights from outside
// Tessivo, that installs, removes and refreshes the drivers of the supported tracker devices.
// It takes one option on its command line and reports only through its exit code. All device
// work goes through DeviceApi (SetupAPI and the configuration manager, or a test's device world);
// the results of those calls are deliberately not reported.
#pragma once

#include "drivertool/DeviceApi.h"

#include <string_view>

// Runs the option of the command line (the text after the program name). The exit code says
// only whether the option was recognised: 0 when it was, 1 otherwise.
int RunDriverTool(std::wstring_view commandLine, DeviceApi& api);
