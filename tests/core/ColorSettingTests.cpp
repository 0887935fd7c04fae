// The form the colour settings hold and the one conversion to and from a Color32i: the defaults
// and values an earlier settings window wrote read as the colours the calibration shows, and a
// colour chosen now goes through the registry and comes back unchanged.
#include <gtest/gtest.h>

#include "core/ColorSetting.h"
#include "core/ConfigStore.h"
#include "support/TestRegistry.h"

namespace {

constexpr Color32i kRed{255, 0, 0};
constexpr Color32i kGreen{0, 255, 0};
constexpr Color32i kYellow{255, 255, 0};
constexpr Color32i kBlue{0, 0, 255};
constexpr Color32i kMagenta{255, 0, 255};
constexpr Color32i kCyan{0, 255, 255};
constexpr Color32i kWhite{255, 255, 255};
constexpr Color32i kGrey{128, 128, 128};

TEST(ColorSetting, StoredValuesReadAsOpaqueColours) {
    struct ReadCase {
        const char* name;
        uint32_t stored;
        Color32i color;
    };
    const ReadCase cases[] = {
        {"the point's default is yellow", 0xFFFFFF00u, kYellow},
        {"the background's default is grey", 0xFF808080u, kGrey},
        {"red as the settings window writes it", 0x00FF0000u, kRed},
        {"blue in the low byte", 0x000000FFu, kBlue},
        {"the top byte is no alpha", 0x7F00FF00u, kGreen},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorFromSetting(static_cast<int32_t>(c.stored)), c.color);
    }
}

TEST(ColorSetting, EveryColourOfTheListGoesInAndComesBackUnchanged) {
    for (Color32i color : {kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite, kGrey}) {
        SCOPED_TRACE(testing::Message() << int(color.r) << "," << int(color.g) << "," << int(color.b));
        const int32_t stored = SettingFromColor(color);
        EXPECT_EQ(static_cast<uint32_t>(stored), uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
        EXPECT_EQ(ColorFromSetting(stored), color);
    }
    // A colour is stored opaque, whatever alpha it had.
    EXPECT_EQ(SettingFromColor({0, 0, 255, 0}), 0x0000FF);
}

TEST(ColorSetting, ThroughTheSettingsStoreAndTheRegistry) {
    TestRegistryKey registry(L"ColorSettingThroughTheStore");
    const ConfigStore::RegistryLocation location{registry.Sub(L"Product"), registry.Sub(L"Old")};
    const std::wstring profileKey = location.productKey + L"\\default";
    {
        ConfigStore fresh(location);
        fresh.Load(true, true);
        EXPECT_EQ(ColorFromSetting(fresh.GetInt(CalibrationPointColor)), kYellow);
        EXPECT_EQ(ColorFromSetting(fresh.GetInt(CalibrationPointBackgroundColor)), kGrey);
        fresh.SetInt(CalibrationPointColor, SettingFromColor(kCyan));
        fresh.Save(false, true);
    }
    EXPECT_EQ(TestRegistryKey::GetDword(profileKey, L"CalibrationPointColor"), 0x0000FFFFu);
    {
        ConfigStore reloaded(location);
        reloaded.Load(true, true);
        EXPECT_EQ(ColorFromSetting(reloaded.GetInt(CalibrationPointColor)), kCyan);
    }
    // A value an earlier version of the settings window left in the registry.
    TestRegistryKey::SetDword(profileKey, L"CalibrationPointColor", 0x00FF00FFu);
    ConfigStore older(location);
    older.Load(true, true);
    EXPECT_EQ(ColorFromSetting(older.GetInt(CalibrationPointColor)), kMagenta);
}

}  // namespace
