// One connection's share of the log. A remote client can send thousands of commands a second, and
// each command logs a line: written as they came, one client would fill the log to its size cap in
// a minute, and real errors after that would go unlogged. So a connection writes its first lines of
// each minute (the round) as they come; past that budget each distinct line is written once more
// and its repeats are only counted, and a few distinct lines at most: the counts are written at the
// end of the round (with the next line after it, or when the connection ends).
//
// Threads: one connection thread drives each; no lock.
#pragma once

#include <windows.h>

#include <map>
#include <string>

class ClientLog {
public:
    static constexpr ULONGLONG kRoundMs = 60000;
    // Lines written as they come in a round: more than any client's normal exchanges.
    static constexpr unsigned kLinesPerRound = 50;
    // Distinct lines written past the budget; more are counted together.
    static constexpr size_t kDistinctLinesPastBudget = 16;

    void Line(int level, const std::wstring& text);
    // Writes the counts the round held back and starts a new one.
    void EndRound();

private:
    struct Held {
        int level = 0;
        unsigned repeats = 0;  // after the line was written
    };

    ULONGLONG roundStart_ = 0;
    unsigned written_ = 0;  // lines of the round written as they came
    std::map<std::wstring, Held> held_;
    unsigned unwritten_ = 0;  // lines past the budget beyond the distinct ones
};
