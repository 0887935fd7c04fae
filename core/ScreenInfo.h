// One monitor: its rectangle in virtual-screen pixels and its physical size in millimetres. The
// size comes from WMI, else from the monitor's EDID, else from a 96-dots-per-inch estimate; an
// estimated size may be replaced by the size the user entered (SizeOverrideHook), which also
// decides whether the description counts as valid.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "core/MonitorSources.h"
#include "core/Rect.h"
#include "core/StringW.h"

class ScreenInfo {
public:
    using SizeOverride = bool (*)(ScreenInfo& screen);
    // Process-wide; null at start. Start-up sets it once the screens have been measured.
    static inline std::atomic<SizeOverride> SizeOverrideHook{nullptr};

    static constexpr uint8_t kFilterPrimaryOnly = 1;
    static constexpr uint8_t kFilterSecondaryOnly = 2;

    // The primary monitor, or with false a non-primary one. With no monitor of that kind the
    // description holds the primary monitor and is not valid.
    explicit ScreenInfo(bool primary, const ScreenSources& sources = SystemScreenSources());
    // 0 the primary monitor, 1 a secondary one, any other value the monitor enumerated last.
    explicit ScreenInfo(int which, const ScreenSources& sources = SystemScreenSources());
    // The monitor nearest to p.
    explicit ScreenInfo(POINT p, const ScreenSources& sources = SystemScreenSources());

    void Fill(const MonitorEntry& monitor, const ScreenSources& sources = SystemScreenSources());

    uint32_t screen = 0;  // 0 primary, 1 secondary
    Rect<int> bounds{0.0, 0.0, -1.0, -1.0};
    int32_t widthMm = 1;
    int32_t heightMm = 1;
    uint8_t filter = 0;
    bool valid = false;
    bool sizeFromHardware = false;
    StringW monitorId;

private:
    ScreenInfo(uint32_t screen, uint8_t filter, const ScreenSources& sources);
    // Fills from the last monitor that the filter accepts; false when it accepts none.
    bool FillFromLastAccepted(const ScreenSources& sources);
    void AskSizeOverride();
};
