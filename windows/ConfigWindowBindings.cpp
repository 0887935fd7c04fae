/*
 * Holds the constant table that ties each bound control of the settings window to its page, kind,
 * setting, texts and reaction to a change. The text numbers and option lists come first, and the
 * rows refer to them, the lists through spans that copy nothing. Bindings hands out the whole
 * table in page order for code that walks it, while FindBinding goes from a command back to its
 * row. Nothing here is changed at run time, so the rows and the pointers to them stay valid as
 * long as the program runs.
 */
#include "windows/ConfigWindowBindings.h"

#include "core/TextIds.h"
#include "windows/ConfigWindow.h"
#include "windows/ConfigWindowTexts.h"

namespace configbinding {

namespace {

// The texts of the rows below, each used by its row alone (the shared ones are in TextIds.h and
// ConfigWindowTexts.h).
constexpr unsigned kCalibrationPointsText = 1037;
// Throughout this list the Question texts become popup titles, while the others are row captions
// or the texts of single options.
constexpr unsigned kCalibrationPointsQuestion = 1038;
constexpr unsigned kNoPointsText = 1032;
constexpr unsigned kPointStyleText = 1044;
constexpr unsigned kPointStyleQuestion = 1043;
constexpr unsigned kCircleText = 1039;
constexpr unsigned kCrossText = 1040;
constexpr unsigned kStarText = 1041;
constexpr unsigned kPictureText = 1042;
constexpr unsigned kPointColourText = 1045;
constexpr unsigned kPointColourQuestion = 1046;
constexpr unsigned kPointPictureText = 1047;
constexpr unsigned kPointPictureQuestion = 1048;
constexpr unsigned kSoundText = 1049;
// The caption and popup title of the tracking mode, followed by the texts of its three options.
constexpr unsigned kEyesText = 1054;
constexpr unsigned kEyesQuestion = 1053;
constexpr unsigned kBothEyesText = 1050;
constexpr unsigned kLeftEyeText = 1051;
constexpr unsigned kRightEyeText = 1052;
constexpr unsigned kAutoAcceptText = 1055;
constexpr unsigned kStartupCalibrationText = 1056;

// Mouse page. The dwell, blink and switch texts name the options of the activation method, not the
// groups that hold its sliders.
constexpr unsigned kSmoothingText = 1117;
constexpr unsigned kClickByText = 1062;
constexpr unsigned kClickByQuestion = 1061;
constexpr unsigned kDwellText = 1058;
constexpr unsigned kBlinkText = 1059;
constexpr unsigned kSwitchText = 1060;
constexpr unsigned kCircleSizeText = 1063;  // in each of the three groups
constexpr unsigned kStartDelayText = 1064;  // in the dwell and the blink group
constexpr unsigned kDwellTimeText = 1065;
constexpr unsigned kSwitchKeyText = 1066;

// Shortcuts page: only the captions not shared with other code. The pause, click, double click and
// calibration rows take theirs from the shared lists.
constexpr unsigned kPositionGuideText = 1068;
constexpr unsigned kLongerDwellText = 1069;
constexpr unsigned kShorterDwellText = 1070;

// General page. The high-performance row has no number here because ConfigWindowActions.cpp uses
// the same caption as a message title.
constexpr unsigned kAutorunText = 1071;
constexpr unsigned kScreenText = 1075;
constexpr unsigned kScreenQuestion = 1074;
constexpr unsigned kMainScreenText = 1072;
constexpr unsigned kSecondScreenText = 1073;
constexpr unsigned kLanguageText = 1077;
constexpr unsigned kLanguageQuestion = 1076;

// Access page. The five place texts, from off to right, are the options of the access button.
constexpr unsigned kOffScreenText = 1078;
constexpr unsigned kAccessButtonText = 1085;
constexpr unsigned kAccessButtonQuestion = 1084;
constexpr unsigned kOffText = 1079;
constexpr unsigned kTopText = 1082;
constexpr unsigned kBottomText = 1083;
constexpr unsigned kLeftText = 1080;
constexpr unsigned kRightText = 1081;
constexpr unsigned kAccessButtonSizeText = 1086;
constexpr unsigned kBlinkActivationText = 1087;

// The value is the number of points and is what the setting stores: picking {5, kFivePoints, 113}
// stores 5 and shows picture 113. Calibrate treats 0 apart, applying it directly, and passes the
// other values to the wizard.
constexpr Option kCalibrationMethods[] = {{0, kNoPointsText, 110},
                                          {1, textid::kOnePoint, 111},
                                          {2, textid::kTwoPoints, 112},
                                          {5, textid::kFivePoints, 113},
                                          {9, textid::kNinePoints, 114}};
// The first number is the stored value. Renumbering an option would change the meaning of settings
// already saved, so a new style needs a number not yet used; the order in the list only decides
// the order in the popup.
constexpr Option kPointTypes[] = {
    {0, kCircleText, 147}, {1, kCrossText, 148}, {2, kStarText, 149}, {3, kPictureText, 152}};
// Stored values: 0 for both eyes, 1 for the left and 2 for the right.
constexpr Option kTrackingModes[] = {{0, kBothEyesText, 140}, {1, kLeftEyeText, 141}, {2, kRightEyeText, 142}};
// These values are not those of Group, which starts with None. Blink is stored as 1 here but
// Group::Blink is 2, so one must be mapped to the other and not cast. The pictures do not follow
// the values either: 0 has 145 and 1 has 144.
constexpr Option kActivationMethods[] = {{0, kDwellText, 145}, {1, kBlinkText, 144}, {2, kSwitchText, 146}};
// The values are screen numbers, passed to ScreenInfo as they are. The second can be chosen even
// when it is not connected; ChooseActiveScreen then works with the primary one. Picture 0 means
// that no picture is loaded.
constexpr Option kScreens[] = {{0, kMainScreenText, 0}, {1, kSecondScreenText, 0}};
// Each language in its own words; there is no option for 0 (automatic).
constexpr Option kLanguages[] = {{1, 0, 204, L"English UK"},
                                 {8, 0, 208, L"English US"},
                                 {2, 0, 201, L"Deutsch"},
                                 {3, 0, 203, L"\u4e2d\u56fd"},
                                 {4, 0, 202, L"\u05e2\u05d1\u05e8\u05d9\u05ea"},
                                 {7, 0, 206, L"Svenska"},
                                 {6, 0, 205, L"Fran\u00e7ais"},
                                 {5, 0, 207, L"Norsk"}};
// Neither number can be worked out from the other: the values go top, bottom, left, right from 1
// to 4, but the text numbers put left and right (1080, 1081) before top and bottom (1082, 1083).
constexpr Option kAccessButtonPlaces[] = {
    {0, kOffText, 0}, {1, kTopText, 0}, {2, kBottomText, 0}, {3, kLeftText, 0}, {4, kRightText, 0}};

using enum ControlKind;
using Group::Blink;
using Group::Dwell;
using Group::Switch;

// Short names for the tab commands. A row's tab holds the command of its page's tab, not an index
// of the page.
constexpr int kCalibrationTab = ConfigWindow::TabCalibration;
constexpr int kMouseTab = ConfigWindow::TabMouse;
constexpr int kShortcutsTab = ConfigWindow::TabShortcuts;
constexpr int kGeneralTab = ConfigWindow::TabGeneral;
constexpr int kAccessTab = ConfigWindow::TabAccess;

// The initializers must name the members in the order Binding declares them, or the table does not
// compile. A member left out takes its default: no group, reading from the setting, storing at
// once, a line below. The autorun row gives EndOfTable because its state is the start-up link. The
// colour row has no line below it, so that the image row sharing its place supplies the only one.
// Each shortcut row needs RecordKey, since the default would store a value instead of opening the
// recorder. Moving a row moves its control on the page.
constexpr Binding kBindings[] = {
    // Calibration page.
    {.command = ConfigWindow::CalibrationMethodBox,
     .tab = kCalibrationTab,
     .kind = OptionBox,
     .setting = CalibrationMethod,
     .caption = kCalibrationPointsText,
     .popupTitle = kCalibrationPointsQuestion,
     .options = kCalibrationMethods},
    {.command = ConfigWindow::PointTypeBox,
     .tab = kCalibrationTab,
     .kind = OptionBox,
     .setting = CalibrationPointType,
     .caption = kPointStyleText,
     .popupTitle = kPointStyleQuestion,
     .options = kPointTypes,
     .change = Change::PointLook},
    // The colour box and the image box share one row: the refresh shows one of them.
    {.command = ConfigWindow::PointColourBox,
     .tab = kCalibrationTab,
     .kind = ColourBox,
     .setting = CalibrationPointColor,
     .caption = kPointColourText,
     .popupTitle = kPointColourQuestion,
     .change = Change::PointLook,
     .separator = false},
    {.command = ConfigWindow::PointImageBox,
     .tab = kCalibrationTab,
     .kind = ImageBox,
     .setting = CalibrationPointImage,
     .caption = kPointPictureText,
     .popupTitle = kPointPictureQuestion,
     .change = Change::PointLook},
    {.command = ConfigWindow::CalibrationSoundBox,
     .tab = kCalibrationTab,
     .kind = Checkbox,
     .setting = CalibrationSound,
     .caption = kSoundText},
    {.command = ConfigWindow::TrackingModeBox,
     .tab = kCalibrationTab,
     .kind = OptionBox,
     .setting = TrackingMode,
     .caption = kEyesText,
     .popupTitle = kEyesQuestion,
     .options = kTrackingModes},
    {.command = ConfigWindow::AutoAcceptBox,
     .tab = kCalibrationTab,
     .kind = Checkbox,
     .setting = AutoAcceptPoints,
     .caption = kAutoAcceptText},
    {.command = ConfigWindow::StartupCalibrationBox,
     .tab = kCalibrationTab,
     .kind = Checkbox,
     .setting = StartupCalibration,
     .caption = kStartupCalibrationText},

    // Mouse page.
    {.command = ConfigWindow::SmoothingSlider,
     .tab = kMouseTab,
     .kind = Slider,
     .setting = MouseMoveSmoothing,
     .caption = kSmoothingText,
     .valueText = ValueText::Percent},
    {.command = ConfigWindow::ActivationMethodBox,
     .tab = kMouseTab,
     .kind = OptionBox,
     .setting = ActivationMethod,
     .caption = kClickByText,
     .popupTitle = kClickByQuestion,
     .options = kActivationMethods},
    {.command = ConfigWindow::DwellSizeSlider,
     .tab = kMouseTab,
     .group = Dwell,
     .kind = Slider,
     .setting = MouseDwellSize,
     .caption = kCircleSizeText,
     .valueText = ValueText::ScreenPixels},
    {.command = ConfigWindow::DwellDelaySlider,
     .tab = kMouseTab,
     .group = Dwell,
     .kind = Slider,
     .setting = MouseDwellStartDelay,
     .caption = kStartDelayText,
     .valueText = ValueText::Seconds},
    {.command = ConfigWindow::DwellDurationSlider,
     .tab = kMouseTab,
     .group = Dwell,
     .kind = Slider,
     .setting = MouseDwellDuration,
     .caption = kDwellTimeText,
     .valueText = ValueText::Seconds},
    {.command = ConfigWindow::BlinkSizeSlider,
     .tab = kMouseTab,
     .group = Blink,
     .kind = Slider,
     .setting = MouseBlinkSize,
     .caption = kCircleSizeText,
     .valueText = ValueText::ScreenPixels},
    {.command = ConfigWindow::BlinkDelaySlider,
     .tab = kMouseTab,
     .group = Blink,
     .kind = Slider,
     .setting = MouseBlinkStartDelay,
     .caption = kStartDelayText,
     .valueText = ValueText::Seconds},
    {.command = ConfigWindow::SwitchSizeSlider,
     .tab = kMouseTab,
     .group = Switch,
     .kind = Slider,
     .setting = MouseSwitchSize,
     .caption = kCircleSizeText,
     .valueText = ValueText::ScreenPixels},
    {.command = ConfigWindow::SwitchKeyBox,
     .tab = kMouseTab,
     .group = Switch,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeActivate,
     .caption = kSwitchKeyText,
     .change = Change::RecordKey},

    // Shortcuts page.
    {.command = ConfigWindow::PauseKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodePause,
     .caption = textid::kPause,
     .change = Change::RecordKey},
    {.command = ConfigWindow::ClickKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeSingleClick,
     .caption = textid::kClick,
     .change = Change::RecordKey},
    {.command = ConfigWindow::DoubleClickKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeDoubleClick,
     .caption = textid::kDoubleClick,
     .change = Change::RecordKey},
    {.command = ConfigWindow::PositionGuideKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodePosGuide,
     .caption = kPositionGuideText,
     .change = Change::RecordKey},
    {.command = ConfigWindow::CalibrationKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeCalibration,
     .caption = configtext::kCalibration,
     .change = Change::RecordKey},
    {.command = ConfigWindow::LongerDwellKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeIncDwellDuration,
     .caption = kLongerDwellText,
     .change = Change::RecordKey},
    {.command = ConfigWindow::ShorterDwellKeyBox,
     .tab = kShortcutsTab,
     .kind = ShortcutBox,
     .setting = ShortcutKeycodeDecDwellDuration,
     .caption = kShorterDwellText,
     .change = Change::RecordKey},

    // General page.
    {.command = ConfigWindow::AutorunBox,
     .tab = kGeneralTab,
     .kind = Checkbox,
     .setting = EndOfTable,
     .caption = kAutorunText,
     .reading = Reading::AutorunLink,
     .change = Change::Autorun},
    {.command = ConfigWindow::ActiveScreenBox,
     .tab = kGeneralTab,
     .kind = OptionBox,
     .setting = ActiveScreen,
     .caption = kScreenText,
     .popupTitle = kScreenQuestion,
     .options = kScreens,
     .change = Change::ActiveScreen},
    {.command = ConfigWindow::LanguageBox,
     .tab = kGeneralTab,
     .kind = OptionBox,
     .setting = Language,
     .caption = kLanguageText,
     .popupTitle = kLanguageQuestion,
     .options = kLanguages,
     .reading = Reading::LanguageOrDetected,
     .change = Change::Language},
    {.command = ConfigWindow::HighPerformanceBox,
     .tab = kGeneralTab,
     .kind = Checkbox,
     .setting = HighPerformanceMode,
     .caption = configtext::kHighPerformanceMode,
     .change = Change::HighPerformance},

    // Access page.
    {.command = ConfigWindow::OffScreenBox,
     .tab = kAccessTab,
     .kind = Checkbox,
     .setting = OffScreenActivation,
     .caption = kOffScreenText},
    {.command = ConfigWindow::AccessButtonBox,
     .tab = kAccessTab,
     .kind = OptionBox,
     .setting = AccessButton,
     .caption = kAccessButtonText,
     .popupTitle = kAccessButtonQuestion,
     .options = kAccessButtonPlaces},
    {.command = ConfigWindow::AccessButtonSizeSlider,
     .tab = kAccessTab,
     .kind = Slider,
     .setting = AccessButtonSize,
     .caption = kAccessButtonSizeText},
    {.command = ConfigWindow::BlinkActivationBox,
     .tab = kAccessTab,
     .kind = Checkbox,
     .setting = BlinkActivation,
     .caption = kBlinkActivationText,
     .separator = false,
     .hidden = true},
};

}  // namespace

// The span looks into a static array, so callers may keep it or copy it freely.
std::span<const Binding> Bindings() {
    return kBindings;
}

// A plain search from the top in which the first match wins, so a command must not appear in two
// rows: the second would never be found. Commands without a row, such as the profile selector's,
// give null, and the caller has to test for it.
const Binding* FindBinding(int command) {
    for (const Binding& row : kBindings) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

}  // namespace configbinding
