// The ids of the texts that several files of the settings window share. A text used in one place
// keeps its id beside its use; one that other windows show too is in core/TextIds.h.
#pragma once

namespace configtext {

constexpr unsigned kCalibration = 1000;              // the tab, the shortcut and the zero-point notice's title
constexpr unsigned kHighPerformanceMode = 1178;      // the check box and the title of its messages
constexpr unsigned kHighPerformanceQuestion = 1179;  // asked before the change, and told when dwelt on

}  // namespace configtext
