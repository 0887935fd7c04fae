// The Grid 2's diagnostic log as The Grid 2 support reads it: a text file that The Grid 2 appends
// to, read a piece at a time from where the last read ended, and the few marker lines that tell
// which user and which grid are showing.
#pragma once

#include <cstdint>
#include <functional>

#include "core/StringW.h"

// What one log line says.
struct GridLogEvent {
    enum Kind {
        None,  // nothing of interest, or a marker whose name is missing
        Grid,  // the grid `name` is showing
        User,  // the user `name` is active
        Home,  // the user went to their start grid
    };
    Kind kind = None;
    StringW name;
};

GridLogEvent ParseGridLogLine(const StringW& line);

// Follows a log file that its writer appends to. Each call reads what was added since the last
// one and hands over the complete lines; an incomplete last line waits for the next call. A file
// that became shorter than what was read is a new log: it is read from its beginning.
//
// Bytes are ANSI, each byte widened alone; CR is ignored and LF ends a line.
class GridLogFollower {
public:
    explicit GridLogFollower(StringW path) : path_(std::move(path)) {}

    // False when the file cannot be opened (it may not exist yet); nothing changes then.
    bool ReadNewLines(const std::function<void(const StringW&)>& onLine);
    int64_t Offset() const { return offset_; }

private:
    void Take(const char* bytes, unsigned count, const std::function<void(const StringW&)>& onLine);

    StringW path_;
    int64_t offset_ = 0;  // bytes read so far
    StringW line_;        // the line being assembled
};
