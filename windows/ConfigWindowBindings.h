// The settings window's controls that show a setting, one row each, in the order the pages show
// them. The page builder makes each control from its row, the refresh reads the row's setting into
// it, and a command from it is dispatched by its row: a setting added to the window is one row.
// Slider ranges are the settings' own (FindSettingRange); stored values are never made here.
//
// Threads: the table is constant; whoever reads it runs on the window's GUI thread.
#pragma once

#include <cstdint>
#include <span>

#include "core/Settings.h"

namespace configbinding {

enum class ControlKind : uint8_t {
    Checkbox,     // checked when the setting's low byte is not 0; a change flips the setting
    OptionBox,    // selects the setting's value; a change stores the chosen option's value
    Slider,       // the setting, held to its range; a change stores the thumb's position
    ShortcutBox,  // the name of the setting's key; a change opens the key recorder for it
    ColourBox,    // the point's look (type, colour, picture) for both boxes, which share one place
    ImageBox,     // the calibration point's picture; refreshed with the colour box
};

// The sub-panels of the mouse page, one per activation method; the refresh shows one of them.
enum class Group : uint8_t { None, Dwell, Blink, Switch };

// Where the refresh takes the control's state from.
enum class Reading : uint8_t {
    Setting,
    LanguageOrDetected,  // the stored language, or the detected one when it is 0 (automatic)
    AutorunLink,         // whether the start-up link exists; no setting
};

// The text a slider writes beside its value.
enum class ValueText : uint8_t {
    None,
    Percent,       // "\t\t%d%%" of the value
    ScreenPixels,  // "\t\t%d px" of the value times the horizontal DPI factor
    Seconds,       // "\t\t%.2f s" of the value in milliseconds
};

// What a command from the control does.
enum class Change : uint8_t {
    StoreValue,       // slider position, option value or a flipped check box into the setting, saved at once
    RecordKey,        // opens the key recorder for the setting
    PointLook,        // the point type, colour or picture, with what each needs
    ActiveScreen,     // also hands the chosen screen to the tracker
    Language,         // also switches the window's texts
    Autorun,          // switches the start-up link
    HighPerformance,  // only after a confirmation, never by gaze
};

// An option of an option box: its value, its text (a resource text, or name when set) and its
// picture (0: none).
struct Option {
    int value;
    unsigned text;
    unsigned picture;
    const wchar_t* name = nullptr;
};

struct Binding {
    int command;
    int tab;  // the tab command of the page the control is on
    Group group = Group::None;
    ControlKind kind;
    EID setting;  // none (EndOfTable) for the autorun link
    unsigned caption;
    unsigned popupTitle = 0;  // option boxes; the colour box's popup; the image box's dialog
    std::span<const Option> options = {};
    ValueText valueText = ValueText::None;
    Reading reading = Reading::Setting;
    Change change = Change::StoreValue;
    bool separator = true;  // a line follows the control
    bool hidden = false;    // made, then hidden for good
};

// Every row, in the order the pages show them (the calibration, mouse, shortcuts, general and
// access pages).
std::span<const Binding> Bindings();
// The row of a command; null for a command that is no bound control.
const Binding* FindBinding(int command);

}  // namespace configbinding
