/*
 * Answers ScreenInfo's questions about monitors from the running system. Monitor handles come from
 * the desktop enumeration or the nearest-point lookup, and ReadMonitorInfo turns each into an
 * entry; the device name in that entry then leads to the display device. Physical sizes are passed
 * on from the WMI and EDID functions, and SystemScreenSources ties the three sources together.
 */
#include "core/MonitorSources.h"

#include <cwchar>

#include "core/MonitorSizes.h"

namespace {

bool ReadMonitorInfo(HMONITOR handle, MonitorEntry& monitor) {
    monitor.handle = handle;
    monitor.info = {};
    // The size tells Windows that this is the extended structure, with room for szDevice.
    monitor.info.cbSize = sizeof(monitor.info);
    return GetMonitorInfoW(handle, &monitor.info) != FALSE;
}

BOOL CALLBACK CollectMonitor(HMONITOR handle, HDC, LPRECT, LPARAM context) {
    auto& monitors = *reinterpret_cast<std::vector<MonitorEntry>*>(context);
    MonitorEntry monitor;
    if (ReadMonitorInfo(handle, monitor))
        monitors.push_back(monitor);
    // Returning TRUE keeps the enumeration going, so one unreadable monitor does not hide those
    // after it.
    return TRUE;
}

class DesktopMonitors final : public MonitorList {
public:
    std::vector<MonitorEntry> Monitors() const override {
        std::vector<MonitorEntry> monitors;
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
        return monitors;
    }

    bool Nearest(POINT p, MonitorEntry& monitor) const override {
        HMONITOR handle = MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
        return handle && ReadMonitorInfo(handle, monitor);
    }

    bool FindDisplayDevice(const MonitorEntry& monitor, DISPLAY_DEVICEW& device) const override {
        // Only the handle is used; the information is read again, so a handle that is no longer
        // valid gives false.
        return FindMonitorDisplayDevice(monitor.handle, device);
    }
};

class WmiMonitorSizes final : public MonitorSizeSource {
public:
    bool SizeOf(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) const override {
        // Each call runs a new WMI query, which can block up to kWmiQueryTimeoutMs.
        return GetMonitorSizeFromWmi(modelId, widthMm, heightMm);
    }
};

class EdidMonitorSizes final : public MonitorSizeSource {
public:
    bool SizeOf(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) const override {
        return GetMonitorSizeFromEdid(modelId, widthMm, heightMm);
    }
};

}  // namespace

const ScreenSources& SystemScreenSources() {
    static const DesktopMonitors monitors;
    static const WmiMonitorSizes wmi;
    static const EdidMonitorSizes edid;
    // ScreenSources holds references, so the three objects must be static as well.
    static const ScreenSources sources{monitors, wmi, edid};
    return sources;
}

bool FindMonitorDisplayDevice(HMONITOR monitor, DISPLAY_DEVICEW& device) {
    MonitorEntry entry;
    if (!ReadMonitorInfo(monitor, entry))
        return false;
    DISPLAY_DEVICEW adapter{};
    adapter.cb = sizeof(adapter);
    for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &adapter, 0); ++index) {
        if (wcscmp(adapter.DeviceName, entry.info.szDevice) != 0)
            continue;
        device = {};
        device.cb = sizeof(device);
        if (EnumDisplayDevicesW(adapter.DeviceName, 0, &device, 0))
            return true;
    }
    return false;
}
