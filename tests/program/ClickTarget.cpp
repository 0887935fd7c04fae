/*
 * Runs click_target.exe as a separate process and turns the text file it records into into
 * MouseRecord lists for the tests. The file's path goes out on the command line, and from then on
 * the file is the only channel back: each query reads and parses it afresh, so no records are kept
 * here. Start has to succeed before the records mean anything, since it waits for the "ready"
 * entry that the queries then hide.
 */
#include "ClickTarget.h"

#include <cstdlib>
#include <sstream>

namespace programtest {

namespace {

constexpr DWORD kStartWaitMs = 20000;
constexpr DWORD kPollMs = 20;

std::filesystem::path RecordPath(const TempFolder& folder) {
    return folder.Path() / L"mouse-record.txt";
}

std::vector<MouseRecord> Parse(const std::string& text) {
    std::vector<MouseRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MouseRecord record;
        long long x = 0, y = 0;
        // The "ready" entry passes through here as well, so it needs a tick and two numbers like
        // any other.
        if (fields >> record.tick >> record.message >> x >> y) {  // a line still being written is left out
            record.at = {static_cast<LONG>(x), static_cast<LONG>(y)};
            records.push_back(record);
        }
    }
    return records;
}

}  // namespace

bool Near(const POINT& p, const POINT& q, int radius) {
    const long long dx = p.x - q.x, dy = p.y - q.y;
    // Compares squares, so no root is needed and the edge counts as near: with radius 1, an offset
    // of (1,0) gives 1 and passes, (1,1) gives 2 and fails.
    return dx * dx + dy * dy <= static_cast<long long>(radius) * radius;
}

void PutDisplayPointerAt(const POINT& p) {
    SetCursorPos(p.x + 1, p.y);
    SetCursorPos(p.x, p.y);
}

ClickTarget::ClickTarget(const RECT& rect) : rect_(rect), folder_(L"click-target") {}

// Every record is already in the file; a window closed politely would cost Wine two seconds to end.
ClickTarget::~ClickTarget() {
    process_.Kill();
}

bool ClickTarget::Start() {
    // Passes left, top, width and height, not the right and bottom edges: {700, 300, 1100, 600}
    // becomes "700 300 400 300". The quotes keep a path with spaces one argument.
    const std::wstring arguments = std::to_wstring(rect_.left) + L" " + std::to_wstring(rect_.top) + L" " +
                                   std::to_wstring(rect_.right - rect_.left) + L" " +
                                   std::to_wstring(rect_.bottom - rect_.top) + L" \"" + RecordPath(folder_).wstring() +
                                   L"\"";
    // A Wine process start now and then ends at once on a loaded machine: a second start is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!process_.Start(L"click_target.exe", arguments))
            continue;
        const ULONGLONG deadline = GetTickCount64() + kStartWaitMs;
        do {
            for (const MouseRecord& record : Parse(ReadFileBytes(RecordPath(folder_)))) {
                if (record.message == "ready")
                    return true;
            }
            Sleep(kPollMs);
        } while (GetTickCount64() < deadline && process_.Wait(0) == -1);
        // Only a process that has ended gets another attempt, with a new deadline.
        if (process_.Wait(0) == -1)
            return false;  // alive but never ready: no second chance
    }
    return false;
}

std::vector<MouseRecord> ClickTarget::Records() const {
    std::vector<MouseRecord> records = Parse(ReadFileBytes(RecordPath(folder_)));
    std::erase_if(records, [](const MouseRecord& record) { return record.message == "ready"; });
    return records;
}

std::vector<MouseRecord> ClickTarget::Buttons() const {
    std::vector<MouseRecord> records = Records();
    std::erase_if(records, [](const MouseRecord& record) { return record.message == "move"; });
    return records;
}

bool ClickTarget::WaitUntil(const std::function<bool(const std::vector<MouseRecord>&)>& done, DWORD timeoutMs) const {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done(Records())) {
        // One last look at fresh records, so a message that arrived since the check above still
        // counts. The predicate may run many times and must not depend on being called once.
        if (GetTickCount64() >= deadline)
            return done(Records());
        Sleep(kPollMs);
    }
    return true;
}

std::string Describe(const std::vector<MouseRecord>& records) {
    std::string text;
    for (const MouseRecord& record : records) {
        if (record.message == "move")
            continue;
        if (!text.empty())
            text += "; ";
        text += record.message + " " + std::to_string(record.at.x) + "," + std::to_string(record.at.y);
    }
    // Moves alone also end up here. Tests compare against this exact text, so changing it breaks
    // them.
    return text.empty() ? "no button messages" : text;
}

}  // namespace programtest
