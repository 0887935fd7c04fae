/*
 * Checks how ScreenInfo picks a monitor and finds its physical size: from WMI, then from EDID, and
 * failing both an estimate at 96 pixels to the inch, which a hook may replace. Fake monitor lists
 * and size tables, passed in as ScreenSources, replace the system's; a ScreenInfo made without
 * them looks at the real test display. The fake size tables count their lookups, so the tests also
 * see which source was not asked. The last test writes EDID values to a registry key of its own
 * and reads the image size back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/MonitorSizes.h"
#include "core/MonitorSources.h"
#include "core/ScreenInfo.h"
#include "core/UniqueHandle.h"
#include "support/TestRegistry.h"

namespace {

// The test display: one Xvfb screen of 1920 x 1080 pixels that reports no physical size.
const Rect<int> kTestDisplay{0.0, 0.0, 1919.0, 1079.0};

struct FakeMonitor {
    // As in Windows, right and bottom lie just outside: {0, 0, 1920, 1080} covers x from 0 to
    // 1919, and ScreenInfo's bounds give that last pixel.
    RECT rect;
    bool primary;
    const wchar_t* deviceId;  // null: no display device found for it
};

class FakeMonitorList final : public MonitorList {
public:
    explicit FakeMonitorList(std::vector<FakeMonitor> monitors) : monitors_(std::move(monitors)) {}

    std::vector<MonitorEntry> Monitors() const override {
        std::vector<MonitorEntry> entries;
        for (size_t i = 0; i < monitors_.size(); ++i)
            entries.push_back(Entry(i));
        return entries;
    }

    // Finds a monitor only when p lies inside it, unlike the system's nearest-monitor search.
    // PtInRect leaves out the right and bottom edges, so x = 1920 belongs to kSecondary and not to
    // kPrimary.
    bool Nearest(POINT p, MonitorEntry& monitor) const override {
        for (size_t i = 0; i < monitors_.size(); ++i) {
            if (PtInRect(&monitors_[i].rect, p)) {
                monitor = Entry(i);
                return true;
            }
        }
        return false;
    }

    bool FindDisplayDevice(const MonitorEntry& monitor, DISPLAY_DEVICEW& device) const override {
        // Undoes the handle that Entry made from index + 1. at() throws for a handle that is not
        // from this list.
        const FakeMonitor& fake = monitors_.at(reinterpret_cast<uintptr_t>(monitor.handle) - 1);
        if (!fake.deviceId)
            return false;
        swprintf(device.DeviceID, std::size(device.DeviceID), L"%ls", fake.deviceId);
        return true;
    }

private:
    MonitorEntry Entry(size_t index) const {
        MonitorEntry entry;
        // Index 0 becomes handle 1, because a null handle would look like no monitor.
        entry.handle = reinterpret_cast<HMONITOR>(index + 1);
        entry.info.cbSize = sizeof(entry.info);
        entry.info.rcMonitor = monitors_[index].rect;
        entry.info.dwFlags = monitors_[index].primary ? MONITORINFOF_PRIMARY : 0;
        swprintf(entry.info.szDevice, CCHDEVICENAME, L"\\\\.\\DISPLAY%zu", index + 1);
        return entry;
    }

    std::vector<FakeMonitor> monitors_;
};

class FakeSizes final : public MonitorSizeSource {
public:
    explicit FakeSizes(std::map<std::wstring, MonitorSize> sizes = {}) : sizes_(std::move(sizes)) {}

    bool SizeOf(const StringW& modelId, int16_t& widthMm, int16_t& heightMm) const override {
        // Counts misses too, as the tests check whether a source was asked and not whether it knew
        // the answer. On a miss the sizes stay untouched.
        ++asked;
        auto found = sizes_.find(modelId.CStr());
        if (found == sizes_.end())
            return false;
        widthMm = found->second.widthMm;
        heightMm = found->second.heightMm;
        return true;
    }

    mutable int asked = 0;

private:
    std::map<std::wstring, MonitorSize> sizes_;
};

const wchar_t kDellId[] = L"MONITOR\\DEL4067\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001";
const wchar_t kSamsungId[] = L"MONITOR\\SAM0B54\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0002";

// Primary 1920 x 1080 at the origin, secondary 1280 x 1024 to its right.
const FakeMonitor kPrimary{{0, 0, 1920, 1080}, true, kDellId};
const FakeMonitor kSecondary{{1920, 0, 3200, 1024}, false, kSamsungId};

// Sets the process-wide hook for one test and clears it afterwards.
class ScopedSizeOverride {
public:
    explicit ScopedSizeOverride(ScreenInfo::SizeOverride hook) { ScreenInfo::SizeOverrideHook = hook; }
    // Left set, the hook would also act on the estimated sizes of later tests.
    ~ScopedSizeOverride() { ScreenInfo::SizeOverrideHook = nullptr; }
};

int overrideCalls = 0;

// The size that the user entered for the primary monitor, and none for any other.
bool ApplyEnteredPrimarySize(ScreenInfo& screen) {
    ++overrideCalls;
    // Screen 0 is the primary here. Returning false leaves the size alone and makes an estimated
    // screen invalid.
    if (screen.screen != 0)
        return false;
    screen.widthMm = 600;
    screen.heightMm = 340;
    return true;
}

}  // namespace

TEST(ScreenGeometry, TestDisplayGetsTheEstimatedSize) {
    ScreenInfo screen(true);
    EXPECT_TRUE(screen.valid);
    EXPECT_EQ(screen.screen, 0u);
    EXPECT_EQ(screen.bounds, kTestDisplay);
    // 1920 * 25.4 / 96 = 508.0 and 1080 * 25.4 / 96 = 285.75, truncated.
    EXPECT_EQ(screen.widthMm, 508);
    EXPECT_EQ(screen.heightMm, 285);
    EXPECT_FALSE(screen.sizeFromHardware);
}

TEST(ScreenGeometry, TestDisplayHasNoSecondaryScreen) {
    // Asking for a screen that does not exist still fills in the primary's bounds, so a caller has
    // to look at valid.
    ScreenInfo secondary(false);
    EXPECT_FALSE(secondary.valid);
    EXPECT_EQ(secondary.screen, 0u);
    EXPECT_EQ(secondary.filter, ScreenInfo::kFilterPrimaryOnly);
    EXPECT_EQ(secondary.bounds, kTestDisplay);

    ScreenInfo byNumber(1);
    EXPECT_FALSE(byNumber.valid);
    EXPECT_EQ(byNumber.bounds, kTestDisplay);
}

TEST(ScreenGeometry, PointFindsTheNearestMonitor) {
    for (POINT p : {POINT{100, 100}, POINT{-5000, 9000}}) {
        ScreenInfo screen(p);
        EXPECT_TRUE(screen.valid);
        EXPECT_EQ(screen.bounds, kTestDisplay);
        EXPECT_EQ(screen.widthMm, 508);
    }
}

TEST(ScreenGeometry, SystemSourcesFailCleanlyOnTheTestDisplay) {
    // The display device exists; neither WMI nor the device registry knows the monitor's size.
    MonitorEntry monitor;
    ASSERT_TRUE(SystemScreenSources().monitors.Nearest(POINT{0, 0}, monitor));
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    ASSERT_TRUE(FindMonitorDisplayDevice(monitor.handle, device));
    StringW modelId = ExtractMonitorModelId(StringW(device.DeviceID));
    EXPECT_EQ(ScreenInfo(true).monitorId, modelId);

    // The stale entry shows that the query empties the map: it succeeds here without finding a
    // size, and nothing from before may remain.
    MonitorSizeMap sizes{{StringW(L"stale"), MonitorSize{1, 1}}};
    EXPECT_TRUE(QueryWmiMonitorSizes(sizes));  // the query runs to its end in time
    EXPECT_TRUE(sizes.empty());
    int16_t width = -1;
    int16_t height = -1;
    EXPECT_FALSE(GetMonitorSizeFromWmi(modelId, width, height));
    EXPECT_FALSE(GetMonitorSizeFromEdid(modelId, width, height));
    EXPECT_FALSE(GetMonitorSizeFromEdid(StringW(), width, height));
}

TEST(ScreenGeometry, ModelIdIsTheSecondPartOfTheDeviceId) {
    // Parts are divided by backslashes, and an empty part counts: \Leading\Rest has an empty first
    // part and so gives Leading, while two backslashes in a row after the first part give an empty
    // id. Without a backslash the whole text is the id.
    const struct {
        const wchar_t* deviceId;
        const wchar_t* modelId;
    } cases[] = {
        {kDellId, L"DEL4067"},
        {L"DISPLAY\\GSM5B08\\4&1a2b3c4d&0&UID0_0", L"GSM5B08"},
        {L"MONITOR\\Default_Monitor", L"Default_Monitor"},
        {L"NoSeparator", L"NoSeparator"},
        {L"", L""},
        {L"\\Leading\\Rest", L"Leading"},
        {L"Empty\\\\Middle", L""},
        {L"Trailing\\", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractMonitorModelId(StringW(c.deviceId)), c.modelId) << c.deviceId;
}

TEST(ScreenGeometry, HardwareSizeComesFromWmiThenEdidThenTheEstimate) {
    const MonitorSize kWmi{520, 290};  // reported as 52 x 29 cm
    const MonitorSize kEdid{543, 316};
    const MonitorSize kZero{0, 0};
    const MonitorSize kNoHeight{480, 0};
    // edidAsked tells where the search ended. A model that WMI lists as 0 x 0 has been found, so
    // EDID is not asked, yet the size is unusable and the estimate of 508 x 285 is taken. EDID's
    // 480 x 0 leads to the estimate as well.
    const struct {
        const char* name;
        std::map<std::wstring, MonitorSize> wmi;
        std::map<std::wstring, MonitorSize> edid;
        int32_t widthMm;
        int32_t heightMm;
        bool fromHardware;
        int edidAsked;
    } cases[] = {
        {"wmi first", {{L"DEL4067", kWmi}}, {{L"DEL4067", kEdid}}, 520, 290, true, 0},
        {"edid when wmi lacks the model", {{L"SAM0B54", kWmi}}, {{L"DEL4067", kEdid}}, 543, 316, true, 1},
        {"estimate when neither knows", {}, {{L"SAM0B54", kEdid}}, 508, 285, false, 1},
        {"a zero size is no size", {{L"DEL4067", kZero}}, {{L"DEL4067", kEdid}}, 508, 285, false, 0},
        {"one zero side is no size", {}, {{L"DEL4067", kNoHeight}}, 508, 285, false, 1},
    };
    for (const auto& c : cases) {
        FakeMonitorList monitors({kPrimary});
        FakeSizes wmi(c.wmi);
        FakeSizes edid(c.edid);
        ScreenInfo screen(true, ScreenSources{monitors, wmi, edid});
        EXPECT_TRUE(screen.valid) << c.name;
        EXPECT_EQ(screen.monitorId, L"DEL4067") << c.name;
        EXPECT_EQ(screen.widthMm, c.widthMm) << c.name;
        EXPECT_EQ(screen.heightMm, c.heightMm) << c.name;
        EXPECT_EQ(screen.sizeFromHardware, c.fromHardware) << c.name;
        EXPECT_EQ(edid.asked, c.edidAsked) << c.name;
    }
}

TEST(ScreenGeometry, MonitorWithoutDisplayDeviceIsEstimated) {
    FakeMonitorList monitors({{{0, 0, 1280, 1024}, true, nullptr}});
    // An entry under the empty id would supply 520 x 290 if the code looked up a monitor without
    // an id. The count of 0 below shows that no source is asked.
    FakeSizes wmi({{L"", MonitorSize{520, 290}}});
    FakeSizes edid;
    ScreenInfo screen(true, ScreenSources{monitors, wmi, edid});
    EXPECT_TRUE(screen.valid);
    EXPECT_EQ(screen.monitorId, L"");
    EXPECT_EQ(screen.widthMm, 338);   // 1280 * 25.4 / 96 = 338.67
    EXPECT_EQ(screen.heightMm, 270);  // 1024 * 25.4 / 96 = 270.93
    EXPECT_FALSE(screen.sizeFromHardware);
    EXPECT_EQ(wmi.asked + edid.asked, 0);
}

TEST(ScreenGeometry, TwoMonitorsAreChosenByFilter) {
    // Enumerated secondary first, then primary: "any" takes the one enumerated last.
    FakeMonitorList monitors({kSecondary, kPrimary});
    FakeSizes wmi({{L"SAM0B54", MonitorSize{380, 300}}});
    FakeSizes edid;
    ScreenSources sources{monitors, wmi, edid};
    const Rect<int> primaryBounds{0.0, 0.0, 1919.0, 1079.0};
    const Rect<int> secondaryBounds{1920.0, 0.0, 3199.0, 1023.0};

    // The primary has no size in either table and so gets the estimate of 508. Number 2 matches no
    // monitor and ends up with the primary, the one enumerated last.
    const struct {
        const char* name;
        ScreenInfo screen;
        uint32_t number;
        Rect<int> bounds;
        const wchar_t* modelId;
        int32_t widthMm;
    } cases[] = {
        {"primary", ScreenInfo(true, sources), 0, primaryBounds, L"DEL4067", 508},
        {"secondary", ScreenInfo(false, sources), 1, secondaryBounds, L"SAM0B54", 380},
        {"number 0", ScreenInfo(0, sources), 0, primaryBounds, L"DEL4067", 508},
        {"number 1", ScreenInfo(1, sources), 1, secondaryBounds, L"SAM0B54", 380},
        {"number 2", ScreenInfo(2, sources), 0, primaryBounds, L"DEL4067", 508},
        {"point on the secondary", ScreenInfo(POINT{2000, 500}, sources), 1, secondaryBounds, L"SAM0B54", 380},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.screen.valid) << c.name;
        EXPECT_EQ(c.screen.screen, c.number) << c.name;
        EXPECT_EQ(c.screen.bounds, c.bounds) << c.name;
        EXPECT_EQ(c.screen.monitorId, c.modelId) << c.name;
        EXPECT_EQ(c.screen.widthMm, c.widthMm) << c.name;
    }

    // A copy keeps every field.
    ScreenInfo copy = cases[1].screen;
    EXPECT_EQ(copy.filter, ScreenInfo::kFilterSecondaryOnly);
    EXPECT_TRUE(copy.sizeFromHardware);
    EXPECT_EQ(copy.monitorId, L"SAM0B54");
}

TEST(ScreenGeometry, NoMonitorAtAllIsInvalid) {
    FakeMonitorList monitors({});
    FakeSizes wmi, edid;
    ScreenSources sources{monitors, wmi, edid};
    // Without a monitor the size is 1 x 1 mm and not 0, and valid is false.
    for (const ScreenInfo& screen : {ScreenInfo(true, sources), ScreenInfo(POINT{0, 0}, sources)}) {
        EXPECT_FALSE(screen.valid);
        EXPECT_EQ(screen.widthMm, 1);
        EXPECT_EQ(screen.heightMm, 1);
    }
}

TEST(ScreenGeometry, OverrideHookDecidesOnlyForEstimatedSizes) {
    ScopedSizeOverride hook(ApplyEnteredPrimarySize);
    FakeSizes wmi({{L"SAM0B54", MonitorSize{380, 300}}});
    FakeSizes edid;

    // Estimated primary: replaced by the entered size.
    FakeMonitorList both({kPrimary, kSecondary});
    // The count runs through the whole test: 1 after the estimated primary, still 1 after the
    // secondary with a size from WMI, 2 after the secondary without a display device, and
    // unchanged when there is no secondary.
    overrideCalls = 0;
    ScreenInfo primary(true, {both, wmi, edid});
    EXPECT_TRUE(primary.valid);
    EXPECT_EQ(primary.widthMm, 600);
    EXPECT_EQ(primary.heightMm, 340);
    EXPECT_FALSE(primary.sizeFromHardware);
    EXPECT_EQ(overrideCalls, 1);

    // Size from the hardware: the hook is not asked.
    ScreenInfo secondary(false, {both, wmi, edid});
    EXPECT_TRUE(secondary.valid);
    EXPECT_EQ(secondary.widthMm, 380);
    EXPECT_EQ(overrideCalls, 1);

    // Estimated, and nothing entered for it: not valid.
    FakeMonitorList unknownSecondary({kPrimary, {{1920, 0, 3200, 1024}, false, nullptr}});
    ScreenInfo estimated(false, {unknownSecondary, wmi, edid});
    EXPECT_FALSE(estimated.valid);
    EXPECT_EQ(overrideCalls, 2);

    // No secondary at all: invalid without asking.
    FakeMonitorList single({kPrimary});
    EXPECT_FALSE(ScreenInfo(false, {single, wmi, edid}).valid);
    EXPECT_EQ(overrideCalls, 2);

    // The real display's estimated size is replaced too.
    EXPECT_EQ(ScreenInfo(POINT{10, 10}).widthMm, 600);
}

namespace {

// Builds an EDID block that is zero but for the header and the image size in millimetres. Bytes 66
// and 67 hold the low eight bits of width and height, and byte 68 the high four bits of each,
// width in the upper half. So 0x1F, 0x3C, 0x21 gives 0x21F = 543 wide and 0x13C = 316 high.
std::vector<BYTE> EdidBlock(size_t size, BYTE widthLow, BYTE heightLow, BYTE high) {
    std::vector<BYTE> edid(size, 0);
    if (size >= 8) {
        const BYTE header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::copy(header, header + 8, edid.begin());
    }
    // All three bytes or none: a block of 67 bytes gets no size at all, which serves the case of a
    // value ending before the image size.
    if (size > 68) {
        edid[66] = widthLow;
        edid[67] = heightLow;
        edid[68] = high;
    }
    return edid;
}

}  // namespace

// A value named EDID with a whole block of 128 bytes is accepted, while 100 bytes are refused
// although they include the image size. The long name and the 2000-byte value are there to show
// that the search goes on past values it cannot take in.
TEST(ScreenGeometry, EdidImageSizeFromTheDeviceKey) {
    // clang-format off
    const struct {
        const char* name;
        std::vector<std::pair<std::wstring, std::vector<BYTE>>> values;
        bool found;
        int16_t widthMm;
        int16_t heightMm;
    } cases[] = {
        {"base block", {{L"EDID", EdidBlock(128, 0x1F, 0x3C, 0x21)}}, true, 543, 316},
        {"with an extension block", {{L"EDID", EdidBlock(256, 0x3C, 0x22, 0x10)}}, true, 316, 34},
        {"after values that do not fit the buffers",
         {{std::wstring(200, L'N'), {1}}, {L"BAD_EDID", std::vector<BYTE>(2000, 7)},
          {L"EDID", EdidBlock(128, 0x1F, 0x3C, 0x21)}},
         true, 543, 316},
        {"shorter than a block", {{L"EDID", EdidBlock(100, 0x1F, 0x3C, 0x21)}}, false, -1, -1},
        {"ending before the image size", {{L"EDID", EdidBlock(67, 0x1F, 0x3C, 0x21)}}, false, -1, -1},
        {"an empty value", {{L"EDID", {}}}, false, -1, -1},
        {"no EDID value", {{L"EDID_OVERRIDE", EdidBlock(128, 0x1F, 0x3C, 0x21)}}, false, -1, -1},
    };
    // clang-format on
    for (const auto& c : cases) {
        TestRegistryKey fixture(L"Edid");
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, fixture.Path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &raw, nullptr),
                  ERROR_SUCCESS);
        // Declared after fixture, so the handle is closed before fixture is destroyed.
        UniqueRegKey key(raw);
        for (const auto& [name, data] : c.values)
            ASSERT_EQ(
                RegSetValueExW(key.Get(), name.c_str(), 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
                ERROR_SUCCESS);
        // -1 is no possible size, so finding it afterwards shows that a failed read left the
        // outputs alone.
        int16_t width = -1;
        int16_t height = -1;
        EXPECT_EQ(ReadEdidImageSize(key.Get(), width, height), c.found) << c.name;
        EXPECT_EQ(width, c.widthMm) << c.name;
        EXPECT_EQ(height, c.heightMm) << c.name;
    }
}
