/*
 * Rations one connection's log lines per round. A line first uses the budget of 50, then one of 16
 * places for distinct texts, and is otherwise only counted.
 */
#include "services/ClientLog.h"

#include "core/Log.h"

void ClientLog::Line(int level, const std::wstring& text) {
    const ULONGLONG now = GetTickCount64();
    if (now - roundStart_ >= kRoundMs) {
        EndRound();
        roundStart_ = now;
    }
    if (written_ < kLinesPerRound) {
        ++written_;
        LogLine(level, text);
        return;
    }
    auto held = held_.find(text);
    if (held != held_.end()) {
        // Seven equal lines past the budget give one written line and, at the round's end, a count
        // of 6.
        ++held->second.repeats;
    } else if (held_.size() < kDistinctLinesPastBudget) {
        held_.emplace(text, Held{level, 0});
        LogLine(level, text);
    } else {
        ++unwritten_;
    }
}

void ClientLog::EndRound() {
    for (const auto& [text, held] : held_) {
        // Without repeats the line already stands in the log in full.
        if (held.repeats != 0)
            LogLine(held.level, text + L" (" + std::to_wstring(held.repeats) + L" more times on this connection)");
    }
    if (unwritten_ != 0)
        LogLine(logger::Warning,
                L"Remote Control: " + std::to_wstring(unwritten_) + L" more lines of this connection were not logged.");
    written_ = 0;
    held_.clear();
    unwritten_ = 0;
}
