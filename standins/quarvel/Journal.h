// The record of every call into the library, for tests: which function, with which arguments, on
// which thread, in the order the calls came in. The latest kJournalCapacity calls are kept, so a
// program running for hours does not grow without bound.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kJournalCapacity = 4096;

void JournalCall(const char* function, const std::string& arguments);
// One line per call, oldest first: "<sequence> <thread id> <function>(<arguments>)\n".
std::string JournalText();
void ClearJournal();
