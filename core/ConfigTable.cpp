/*
 * Holds the fixed description of the settings in two constant tables and hands them out read-only.
 * One table gives a setting's id, stored name, packed type and scope, and default; the other gives
 * the limits for those numeric settings that have them. The two are joined only by id, so a
 * default changed in the first must still fit the limits in the second. Nothing here changes at
 * run time, so both lookups can be called from several threads without a lock and need no set-up
 * call first.
 */
#include "core/Settings.h"

#include <initializer_list>

namespace {

// Packs a row's type and scope into one byte: the type moves up one bit, which leaves the lowest
// bit free beside it. A type numbered 2, for example, becomes 4 before the scope flag is merged
// in. Code that reads the byte has to shift down by one to get the type back; comparing the raw
// byte with an EType value would give wrong matches.
constexpr uint8_t Kind(ConfigEntry::EType type, bool global) {
    // The shift and the OR are computed as int, hence the cast back to a byte. A type number above
    // 127 would lose its top bit here without any error.
    return static_cast<uint8_t>((type << 1) | (global ? ConfigEntry::kGlobal : 0));
}

// Columns are id, stored name, packed type and scope, and default; String rows carry 0 in the last
// one. The end is marked by the EndOfTable id, not by a null name: StartedByUser also has a null
// name and sits in the middle. Scope must be read from each row, since global rows such as
// DevicePowerSave stand among the profile ones. The two colours exceed the int32_t maximum as
// written, so they need the cast: 0xFFFFFF00 is held as -256 and keeps its bit pattern.
constexpr ConfigEntry kTable[] = {
    {CurrentUserProfile, L"CurrentUserProfile", Kind(ConfigEntry::String, true), 0},
    {AvailableUserProfiles, L"AvailableUserProfiles", Kind(ConfigEntry::String, true), 0},
    {HintManualAcceptKey, L"HintManualAcceptKey", Kind(ConfigEntry::Bool, true), 1},
    {NoHighPerformanceMode, L"NoHighPerformanceMode", Kind(ConfigEntry::Bool, true), 0},
    {USB3FeedbackKey, L"USB3FeedbackKey", Kind(ConfigEntry::String, true), 0},
    {USB3FeedbackValue, L"USB3FeedbackValue", Kind(ConfigEntry::Bool, true), 0},
    {GeometryScreenWidth, L"GeometryScreenWidth", Kind(ConfigEntry::Int, true), 0},
    {GeometryScreenHeight, L"GeometryScreenHeight", Kind(ConfigEntry::Int, true), 0},
    {GeometryScreenWidth_Secondary, L"GeometryScreenWidth_Secondary", Kind(ConfigEntry::Int, true), 0},
    {GeometryScreenHeight_Secondary, L"GeometryScreenHeight_Secondary", Kind(ConfigEntry::Int, true), 0},
    {MeasuredScreenId_Primary, L"MeasuredScreenId_Primary", Kind(ConfigEntry::String, true), 0},
    {MeasuredScreenWidth_Primary, L"MeasuredScreenWidth_Primary", Kind(ConfigEntry::Int, true), 0},
    {MeasuredScreenHeight_Primary, L"MeasuredScreenHeight_Primary", Kind(ConfigEntry::Int, true), 0},
    {MeasuredScreenId_Secondary, L"MeasuredScreenId_Secondary", Kind(ConfigEntry::String, true), 0},
    {MeasuredScreenWidth_Secondary, L"MeasuredScreenWidth_Secondary", Kind(ConfigEntry::Int, true), 0},
    {MeasuredScreenHeight_Secondary, L"MeasuredScreenHeight_Secondary", Kind(ConfigEntry::Int, true), 0},
    {DefaultGeometry, L"DefaultGeometry", Kind(ConfigEntry::Bool, true), 1},
    {GeometryDistHeight, L"GeometryDistHeight", Kind(ConfigEntry::Int, true), 9999},
    {GeometryDistDepth, L"GeometryDistDepth", Kind(ConfigEntry::Int, true), 9999},
    {GeometryInclAngle, L"GeometryInclAngle", Kind(ConfigEntry::Int, true), 9999},
    {StartedByUser, nullptr, Kind(ConfigEntry::Bool, true), 0},
    {MouseMode, L"MouseMode", Kind(ConfigEntry::Int, false), 1},
    {WindowSetupACCESS, L"WindowSetupACCESS", Kind(ConfigEntry::String, false), 0},
    {WindowSetupAPP, L"WindowSetupAPP", Kind(ConfigEntry::String, false), 0},
    {WindowSetupPLAY, L"WindowSetupPLAY", Kind(ConfigEntry::String, false), 0},
    {WindowSetupPOWER, L"WindowSetupPOWER", Kind(ConfigEntry::String, false), 0},
    {WindowSetupPOWERBAR, L"WindowSetupPOWERBAR", Kind(ConfigEntry::String, false), 0},
    {WindowSetupCONFIG, L"WindowSetupCONFIG", Kind(ConfigEntry::String, false), 0},
    {MouseModeLock, L"MouseModeLock", Kind(ConfigEntry::Bool, false), 0},
    {ActivationMethod, L"ActivationMethod", Kind(ConfigEntry::Int, false), 0},
    {MouseDwellSize, L"MouseDwellSize", Kind(ConfigEntry::Int, false), 50},
    {MouseBlinkSize, L"MouseBlinkSize", Kind(ConfigEntry::Int, false), 50},
    {MouseSwitchSize, L"MouseSwitchSize", Kind(ConfigEntry::Int, false), 50},
    {MouseBlinkStartDelay, L"MouseBlinkStartDelay", Kind(ConfigEntry::Int, false), 200},
    {MouseMoveDeadArea, L"MouseMoveDeadArea", Kind(ConfigEntry::Int, false), 0},
    {MouseMoveSmoothing, L"MouseMoveSmoothing", Kind(ConfigEntry::Int, false), 10},
    {MouseDwellStartDelay, L"MouseDwellStartDelay", Kind(ConfigEntry::Int, false), 200},
    {MouseDwellDuration, L"MouseDwellDuration", Kind(ConfigEntry::Int, false), 1000},
    {ProfileImage, L"ProfileImage", Kind(ConfigEntry::String, false), 0},
    {CalibrationMethod, L"CalibrationMethod", Kind(ConfigEntry::Int, false), 1},
    {CalibrationPointType, L"CalibrationPointType", Kind(ConfigEntry::Int, false), 0},
    {CalibrationPointColor, L"CalibrationPointColor", Kind(ConfigEntry::Int, false), static_cast<int32_t>(0xFFFFFF00u)},
    {CalibrationPointBackgroundColor, L"CalibrationPointBackgroundColor", Kind(ConfigEntry::Int, false),
     static_cast<int32_t>(0xFF808080u)},
    {CalibrationPointImage, L"CalibrationPointImage", Kind(ConfigEntry::String, false), 0},
    {CalibrationSound, L"CalibrationSound", Kind(ConfigEntry::Bool, false), 1},
    {TrackingMode, L"TrackingMode", Kind(ConfigEntry::Int, false), 0},
    {MouseIdleDelay, L"MouseIdleDelay", Kind(ConfigEntry::UInt, false), 1500},
    {ShortcutKeycodePause, L"ShortcutKeycodePause", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeSingleClick, L"ShortcutKeycodeSingleClick", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeDoubleClick, L"ShortcutKeycodeDoubleClick", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodePosGuide, L"ShortcutKeycodePosGuide", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeCalibration, L"ShortcutKeycodeCalibration", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeDecDwellDuration, L"ShortcutKeycodeDecDwellDuration", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeIncDwellDuration, L"ShortcutKeycodeIncDwellDuration", Kind(ConfigEntry::UInt, false), 0},
    {ShortcutKeycodeActivate, L"ShortcutKeycodeActivate", Kind(ConfigEntry::UInt, false), 0},
    {StartupCalibration, L"StartupCalibration", Kind(ConfigEntry::Bool, false), 1},
    {ActiveScreen, L"ActiveScreen", Kind(ConfigEntry::Int, false), 0},
    {OffScreenActivation, L"OffScreenActivation", Kind(ConfigEntry::Int, false), 1},
    {BlinkActivation, L"BlinkActivation", Kind(ConfigEntry::Bool, false), 0},
    {AutoAcceptPoints, L"AutoAcceptPoints", Kind(ConfigEntry::Bool, false), 1},
    {AccessButton, L"AccessButton", Kind(ConfigEntry::Int, false), 1},
    {AccessButtonSize, L"AccessButtonSize", Kind(ConfigEntry::Int, false), 45},
    {Language, L"Language", Kind(ConfigEntry::Int, false), 0},
    {DevicePowerSave, L"DevicePowerSave", Kind(ConfigEntry::Bool, true), 1},
    {HighPerformanceMode, L"HighPerformanceMode", Kind(ConfigEntry::Bool, true), 1},
    {ConfigLocked, L"ConfigLocked", Kind(ConfigEntry::Bool, false), 0},
    {Config_1_4_Imported, L"Config_1_4_Imported", Kind(ConfigEntry::Bool, true), 0},
    {AttemptedDisableIdleStates, L"AttemptedDisableIdleStates", Kind(ConfigEntry::Bool, true), 0},
    {EndOfTable, nullptr, 0, 0},
};

// Counts 68 settings plus the closing EndOfTable row. A row added or dropped without changing the
// number stops the build. Only the count is compared, so ids and their order have to be kept right
// by hand.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 68 + 1, "every setting has one row");

using enum SettingRange::Outside;

// Turns a list of permitted option numbers into a bit set, for a setting whose valid values have
// gaps. CalibrationMethod passes 0, 1, 2, 5 and 9, giving 1 + 2 + 4 + 32 + 512 = 551; its limits 0
// to 9 alone would also admit 3, 4, 6, 7 and 8. An empty list gives 0, the same value that the
// rows without such a list carry.
constexpr uint32_t Choices(std::initializer_list<int> values) {
    uint32_t bits = 0;
    // Values must lie between 0 and 31, the bits of a uint32_t. Since the range table is
    // constexpr, a value outside that stops the build. A repeated value sets the same bit again
    // and changes nothing.
    for (int value : values)
        bits |= 1u << value;
    return bits;
}

// A choice among options reads as its default when it is none of them; an amount outside its
// control's scale reads as the nearest end of the scale.
constexpr SettingRange kRanges[] = {
    {MouseMode, 0, 4, ToDefault, 0},         // paused, move, left click, left button down, double click
    {ActivationMethod, 0, 2, ToDefault, 0},  // dwell, blink, switch
    {MouseDwellSize, 10, 160, ToNearestLimit, 0},
    {MouseBlinkSize, 10, 160, ToNearestLimit, 0},
    {MouseSwitchSize, 10, 160, ToNearestLimit, 0},
    {MouseBlinkStartDelay, 100, 500, ToNearestLimit, 0},
    // No control sets these two: a dead area or a mouse hold far beyond any use would keep the
    // gaze from moving the pointer.
    {MouseMoveDeadArea, 0, 100, ToNearestLimit, 0},
    {MouseIdleDelay, 0, 10000, ToNearestLimit, 0},
    {MouseMoveSmoothing, 0, 75, ToNearestLimit, 0},
    {MouseDwellStartDelay, 0, 1000, ToNearestLimit, 0},
    {MouseDwellDuration, 400, 2000, ToNearestLimit, 0},
    {CalibrationMethod, 0, 9, ToDefault, Choices({0, 1, 2, 5, 9})},
    {CalibrationPointType, 0, 3, ToDefault, 0},
    {TrackingMode, 0, 2, ToDefault, 0},  // both eyes, left, right
    // Virtual-key codes; 0 is no key.
    {ShortcutKeycodePause, 0, 254, ToDefault, 0},
    {ShortcutKeycodeSingleClick, 0, 254, ToDefault, 0},
    {ShortcutKeycodeDoubleClick, 0, 254, ToDefault, 0},
    {ShortcutKeycodePosGuide, 0, 254, ToDefault, 0},
    {ShortcutKeycodeCalibration, 0, 254, ToDefault, 0},
    {ShortcutKeycodeDecDwellDuration, 0, 254, ToDefault, 0},
    {ShortcutKeycodeIncDwellDuration, 0, 254, ToDefault, 0},
    {ShortcutKeycodeActivate, 0, 254, ToDefault, 0},
    {ActiveScreen, 0, 1, ToDefault, 0},         // primary, secondary
    {OffScreenActivation, 0, 4, ToDefault, 0},  // off, or a screen edge
    {AccessButton, 0, 4, ToDefault, 0},         // hidden, top, bottom, left, right
    {AccessButtonSize, 0, 225, ToNearestLimit, 0},
    {Language, 0, 8, ToDefault, 0},  // from the user interface, or a language library
    // Millimetres; 0 is not set. The screen-size question takes diagonals up to 50 inches, whose
    // sides are shorter than 1270 mm.
    {GeometryScreenWidth, 0, 1270, ToDefault, 0},
    {GeometryScreenHeight, 0, 1270, ToDefault, 0},
    {GeometryScreenWidth_Secondary, 0, 1270, ToDefault, 0},
    {GeometryScreenHeight_Secondary, 0, 1270, ToDefault, 0},
    {MeasuredScreenWidth_Primary, 0, 1270, ToDefault, 0},
    {MeasuredScreenHeight_Primary, 0, 1270, ToDefault, 0},
    {MeasuredScreenWidth_Secondary, 0, 1270, ToDefault, 0},
    {MeasuredScreenHeight_Secondary, 0, 1270, ToDefault, 0},
};

}  // namespace

// Returns the first row and no length, so a caller walks forward until it meets the EndOfTable id
// and must not step past it. The rows have static lifetime: pointers to them stay valid for the
// whole run and must not be freed.
const ConfigEntry* ConfigTable() {
    return kTable;
}

// Searches the range rows from the top and returns the first with this id, so a second row for the
// same setting would have no effect. The default of a ToDefault row must itself be permitted, or
// falling back to it would give another invalid value: MouseMode allows 0 to 4 and falls back to
// 1.
const SettingRange* FindSettingRange(int32_t id) {
    // Iterating by reference matters: the address returned below must be that of the table's own
    // row, and a copy in the loop variable would be gone after the return.
    for (const SettingRange& range : kRanges) {
        if (range.id == id)
            return &range;
    }
    // Null is a normal answer, to be checked before use. Bool and String settings have no range
    // row, and neither do some Int ones, such as GeometryDistHeight, whose default is 9999, and
    // the two calibration colours.
    return nullptr;
}
