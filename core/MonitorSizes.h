// A monitor's physical size as the hardware reports it: through WMI (the monitor's basic display
// parameters, in centimetres) or from the EDID block that Windows keeps in the monitor device's
// registry key (millimetres). Both are keyed by the monitor's model id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>

#include "core/StringW.h"

struct MonitorSize {
    int16_t widthMm = 0;
    int16_t heightMm = 0;
};

using MonitorSizeMap = std::map<StringW, MonitorSize>;

// The model id inside a device id: the text between the first and the second "\"; without a
// second one everything after the first; without any "\" the whole text.
StringW ExtractMonitorModelId(const StringW& deviceId);

// Every monitor that WMI describes, by model id. A hanging WMI service costs at most
// kWmiQueryTimeoutMs; false (and an empty map) when the query did not run to its end in time.
constexpr DWORD kWmiQueryTimeoutMs = 5000;
bool QueryWmiMonitorSizes(MonitorSizeMap& sizes);
bool GetMonitorSizeFromWmi(const StringW& modelId, int16_t& widthMm, int16_t& heightMm);

// The size in the EDID of the last present monitor device whose instance id contains modelId.
bool GetMonitorSizeFromEdid(const StringW& modelId, int16_t& widthMm, int16_t& heightMm);
// The image size of the first detailed timing descriptor of the key's "EDID" value.
bool ReadEdidImageSize(HKEY key, int16_t& widthMm, int16_t& heightMm);
