// Setting ids and the rows of the settings table. Enumerators carry the registry value names.
#pragma once

#include <cstdint>

enum EID : int32_t {
    EndOfTable = -1,
    AllReloaded = -2,  // sent to change listeners after a load: every setting may have changed

    MouseMode = 0,
    MouseModeLock = 1,
    ActivationMethod = 2,
    MouseDwellSize = 3,
    MouseBlinkSize = 4,
    MouseSwitchSize = 5,
    MouseBlinkStartDelay = 6,
    MouseMoveDeadArea = 7,
    MouseMoveSmoothing = 8,
    MouseDwellStartDelay = 9,
    MouseDwellDuration = 10,
    ProfileImage = 11,
    CalibrationMethod = 12,
    CalibrationPointType = 13,
    CalibrationPointColor = 14,
    CalibrationPointBackgroundColor = 15,
    CalibrationPointImage = 16,
    CalibrationSound = 17,
    TrackingMode = 18,
    MouseIdleDelay = 19,
    ShortcutKeycodePause = 20,
    ShortcutKeycodeSingleClick = 21,
    ShortcutKeycodeDoubleClick = 22,
    ShortcutKeycodePosGuide = 23,
    ShortcutKeycodeCalibration = 24,
    ShortcutKeycodeDecDwellDuration = 25,
    ShortcutKeycodeIncDwellDuration = 26,
    ShortcutKeycodeActivate = 27,
    StartupCalibration = 28,
    ActiveScreen = 29,
    OffScreenActivation = 30,
    AccessButton = 31,
    AccessButtonSize = 32,
    BlinkActivation = 33,
    CurrentUserProfile = 34,
    AvailableUserProfiles = 35,
    AutoAcceptPoints = 36,
    HintManualAcceptKey = 37,
    NoHighPerformanceMode = 38,
    WindowSetupACCESS = 39,
    WindowSetupAPP = 40,
    WindowSetupPLAY = 41,
    WindowSetupPOWER = 42,
    WindowSetupPOWERBAR = 43,
    WindowSetupCONFIG = 44,
    Language = 45,
    GeometryScreenWidth = 46,
    GeometryScreenHeight = 47,
    DefaultGeometry = 48,
    GeometryDistHeight = 49,
    GeometryDistDepth = 50,
    GeometryInclAngle = 51,
    StartedByUser = 52,  // run time only: never loaded or saved
    DevicePowerSave = 53,
    HighPerformanceMode = 54,
    ConfigLocked = 55,
    USB3FeedbackKey = 58,
    USB3FeedbackValue = 59,
    GeometryScreenWidth_Secondary = 60,
    GeometryScreenHeight_Secondary = 61,
    MeasuredScreenId_Primary = 62,
    MeasuredScreenWidth_Primary = 63,
    MeasuredScreenHeight_Primary = 64,
    MeasuredScreenId_Secondary = 65,
    MeasuredScreenWidth_Secondary = 66,
    MeasuredScreenHeight_Secondary = 67,
    Config_1_4_Imported = 68,
    AttemptedDisableIdleStates = 69,
};

struct ConfigEntry {
    enum EType : uint8_t { Int = 0, UInt = 1, Bool = 2, String = 3 };
    static constexpr uint8_t kGlobal = 1;  // kind bit 0: stored in the product key, not the profile

    int32_t id;
    const wchar_t* name;   // registry value name; null for a run-time-only setting
    uint8_t kind;          // (type << 1) | scope
    int32_t defaultValue;  // numbers and booleans; string rows default to the empty text

    constexpr EType Type() const { return static_cast<EType>((kind >> 1) & 7); }
    constexpr bool IsGlobal() const { return (kind & kGlobal) != 0; }
    constexpr bool IsPersisted() const { return name != nullptr && name[0] != L'\0'; }
};

// The whole table in its fixed order (the order of ids and of the logged configuration), ended
// by the row with id EndOfTable.
const ConfigEntry* ConfigTable();

// The values a numeric setting may take, from the controls and the code that use it. A value
// loaded from the registry outside them would leave the program unusable (a dwell that clicks at
// once, an access button off the screen), so the load replaces it.
struct SettingRange {
    enum Outside : uint8_t { ToDefault, ToNearestLimit };

    int32_t id;
    int64_t low;  // inclusive limits; a UInt setting's value is compared unsigned
    int64_t high;
    Outside outside;
    uint32_t choices;  // a choice of a few values: bit n set when n is one of them; 0: every value

    constexpr bool Contains(int64_t value) const {
        return value >= low && value <= high && (choices == 0 || ((choices >> value) & 1) != 0);
    }
};

// The range of a setting; null for one that takes any value (texts, booleans, colours).
const SettingRange* FindSettingRange(int32_t id);
