// The ids of the texts that several windows share, as the language tables (standins/languages,
// Strings_EN.rc) number them. A text used in one place keeps its id beside its use.
#pragma once

namespace textid {

constexpr unsigned kProgramName = 1001;     // window titles, the tray's tooltip and balloons
constexpr unsigned kSettings = 1017;        // the buttons that open the settings window
constexpr unsigned kPleaseNote = 1144;      // the caption of notices
constexpr unsigned kDefaultProfile = 1166;  // the default profile wherever profiles are listed
constexpr unsigned kContinue = 1177;        // the button that confirms a hint before going on
// Before a step that takes a hand: the wizard's hint, and the high-performance box dwelt on.
constexpr unsigned kHelperNeeded = 1181;

// The mode bar's buttons and the settings window's captions of their shortcuts.
constexpr unsigned kPause = 1009;
constexpr unsigned kClick = 1010;
constexpr unsigned kDoubleClick = 1011;

// The calibration methods and the calibration button, in the settings window and the wizard.
constexpr unsigned kOnePoint = 1033;
constexpr unsigned kTwoPoints = 1034;
constexpr unsigned kFivePoints = 1035;
constexpr unsigned kNinePoints = 1036;
constexpr unsigned kCalibrate = 1057;

// The toolkit's own texts.
constexpr unsigned kClear = 2000;
constexpr unsigned kPressAKey = 2001;
constexpr unsigned kCancel = 2002;
constexpr unsigned kOk = 2003;

}  // namespace textid
