// Where ScreenInfo learns about monitors: the desktop's monitor list with each monitor's display
// device, and the two hardware sources of a monitor's physical size (WMI and the monitor's EDID).
// The system implementations ask Windows; tests hand ScreenInfo fakes instead, for example a
// second monitor that the test display cannot provide.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/StringW.h"

struct MonitorEntry {
    HMONITOR handle = nullptr;
    MONITORINFOEXW info{};
};

class MonitorList {
public:
    virtual ~MonitorList() = default;
    // Every monitor whose information can be read, in enumeration order.
    virtual std::vector<MonitorEntry> Monitors() const = 0;
    // The monitor nearest to p; false when there is none or its information cannot be read.
    virtual bool Nearest(POINT p, MonitorEntry& monitor) const = 0;
    // The monitor device that shows this monitor (its display adapter's first monitor).
    virtual bool FindDisplayDevice(const MonitorEntry& monitor, DISPLAY_DEVICEW& device) const = 0;
};

class MonitorSizeSource {
public:
    virtual ~MonitorSizeSource() = default;
    // The physical size of a monitor model in millimetres; false when this source does not know it.
    virtual bool SizeOf(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) const = 0;
};

struct ScreenSources {
    const MonitorList& monitors;
    const MonitorSizeSource& wmi;
    const MonitorSizeSource& edid;
};

// The desktop's monitors, WMI and the EDID in the device registry.
const ScreenSources& SystemScreenSources();

// The display adapter whose device name is the monitor's, and that adapter's first monitor device;
// adapters without a monitor device are passed over.
bool FindMonitorDisplayDevice(HMONITOR monitor, DISPLAY_DEVICEW& device);
