/*
 * Defines both process-wide counters at zero, so neither holds shortcuts back at start-up.
 */
#include "ui/TextEntryState.h"

std::atomic<int32_t> VisibleEditCount{0};
std::atomic<int32_t> ShortcutRecorderActive{0};
