/*
 * Builds the description of one monitor, chosen by kind or by the nearest point. The choice ends
 * in Fill, which takes the pixel bounds and then looks for a physical size, from the hardware
 * sources first and by estimate last. Only afterwards may the override hook replace an estimated
 * size, and only on a description that is valid so far.
 */
#include "core/ScreenInfo.h"

#include "core/MonitorSizes.h"

namespace {

// Millimetres of a length in pixels at 96 dots per inch, truncated; integer arithmetic keeps
// lengths like 1920 (exactly 508 mm) from landing a hair below.
int32_t EstimateMm(int32_t pixels) {
    // An inch is 25.4 mm, so pixels * 25.4 / 96 becomes pixels * 254 / 960: 1080 pixels give
    // 285.75, cut to 285. The product is 64-bit so that it cannot overflow.
    return static_cast<int32_t>(static_cast<int64_t>(pixels) * 254 / 960);
}

bool Accepts(uint8_t filter, const MONITORINFOEXW& info) {
    bool primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    if ((filter & ScreenInfo::kFilterPrimaryOnly) && !primary)
        return false;
    if ((filter & ScreenInfo::kFilterSecondaryOnly) && primary)
        return false;
    return true;
}

// Filter 0 sets neither restriction, so Accepts takes every monitor.
uint8_t FilterForScreen(int which) {
    switch (which) {
    case 0: return ScreenInfo::kFilterPrimaryOnly;
    case 1: return ScreenInfo::kFilterSecondaryOnly;
    default: return 0;
    }
}

}  // namespace

ScreenInfo::ScreenInfo(bool primary, const ScreenSources& sources)
    : ScreenInfo(primary ? 0u : 1u, primary ? kFilterPrimaryOnly : kFilterSecondaryOnly, sources) {}

ScreenInfo::ScreenInfo(int which, const ScreenSources& sources)
    : ScreenInfo(static_cast<uint32_t>(which), FilterForScreen(which), sources) {}

ScreenInfo::ScreenInfo(uint32_t screenAsked, uint8_t filterAsked, const ScreenSources& sources)
    : screen(screenAsked), filter(filterAsked) {
    // The result can be ignored: when no monitor is accepted the bounds keep their initial 0 to
    // -1, a width of 0, and the test below fails.
    FillFromLastAccepted(sources);
    // Bounds are inclusive, hence the + 1; a monitor needs at least 2 pixels each way.
    valid = bounds.right - bounds.left + 1 > 1 && bounds.bottom - bounds.top + 1 >= 2;
    if (!valid) {
        // Callers learn from valid whether such a monitor exists; the rest describes the primary.
        screen = 0;
        filter = kFilterPrimaryOnly;
        // These stay at 1 if no primary monitor is found either, which keeps the sizes from being
        // 0.
        widthMm = heightMm = 1;
        FillFromLastAccepted(sources);
        return;
    }
    AskSizeOverride();
}

ScreenInfo::ScreenInfo(POINT p, const ScreenSources& sources) {
    MonitorEntry monitor;
    // When no monitor is found the fields keep their defaults, and valid stays false.
    if (sources.monitors.Nearest(p, monitor)) {
        Fill(monitor, sources);
        valid = true;
    }
    AskSizeOverride();
}

bool ScreenInfo::FillFromLastAccepted(const ScreenSources& sources) {
    std::vector<MonitorEntry> monitors = sources.monitors.Monitors();
    // Walked backwards, so of several secondary monitors the one enumerated last is taken.
    for (auto monitor = monitors.rbegin(); monitor != monitors.rend(); ++monitor) {
        if (Accepts(filter, monitor->info)) {
            Fill(*monitor, sources);
            return true;
        }
    }
    return false;
}

// Sets neither valid nor filter and does not ask the hook; the constructors do that around it.
void ScreenInfo::Fill(const MonitorEntry& monitor, const ScreenSources& sources) {
    const RECT& r = monitor.info.rcMonitor;
    sizeFromHardware = false;
    bounds.left = r.left;
    bounds.top = r.top;
    // Windows gives right and bottom as one past the edge: a 1920 pixel wide monitor at 0 has
    // right 1920, stored as 1919.
    bounds.right = r.right - 1;
    bounds.bottom = r.bottom - 1;
    // Replaces the number asked for with the kind of monitor actually found.
    screen = (monitor.info.dwFlags & MONITORINFOF_PRIMARY) ? 0 : 1;
    monitorId.Clear();

    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    if (sources.monitors.FindDisplayDevice(monitor, device)) {
        monitorId = ExtractMonitorModelId(StringW(device.DeviceID));
        int16_t width = 0;
        int16_t height = 0;
        // The EDID is asked only when WMI has no size for this model.
        sizeFromHardware =
            sources.wmi.SizeOf(monitorId, width, height) || sources.edid.SizeOf(monitorId, width, height);
        widthMm = width;
        heightMm = height;
        // A source may report success with a zero dimension; the estimate then replaces both
        // values.
        if (width == 0 || height == 0)
            sizeFromHardware = false;
    }
    if (!sizeFromHardware) {
        widthMm = EstimateMm(bounds.right - bounds.left + 1);
        heightMm = EstimateMm(bounds.bottom - bounds.top + 1);
    }
}

void ScreenInfo::AskSizeOverride() {
    if (!valid || sizeFromHardware)
        return;
    // The hook is loaded once, so the pointer tested is the one called even if another thread
    // changes it. Its answer becomes valid, so it can also reject the monitor.
    if (SizeOverride hook = SizeOverrideHook.load())
        valid = hook(*this);
}
