/*
 * Keeps a bounded, numbered list of calls in memory and prints it as text. One mutex guards the
 * list and its counter, so calls may be recorded, read and cleared from different threads. Each
 * record takes the next number, and the oldest entry makes room when the list is full.
 */
#include "standins/quarvel/Journal.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

struct JournalEntry {
    std::uint64_t sequence;
    DWORD threadId;
    std::string call;
};

struct JournalData {
    std::mutex lock;
    std::deque<JournalEntry> entries;
    std::uint64_t nextSequence = 1;
};

// Never destroyed: library threads may still record while the process ends.
JournalData& Data() {
    static JournalData* data = new JournalData;
    return *data;
}

}  // namespace

void JournalCall(const char* function, const std::string& arguments) {
    std::string call = std::string(function) + "(" + arguments + ")";

    JournalData& data = Data();
    std::scoped_lock lock(data.lock);
    if (data.entries.size() >= kJournalCapacity)
        data.entries.pop_front();
    // Number and position are assigned under the same lock, so list order is number order. After
    // 4097 calls without a clear, the oldest line left is number 2.
    data.entries.push_back(JournalEntry{data.nextSequence++, GetCurrentThreadId(), std::move(call)});
}

std::string JournalText() {
    JournalData& data = Data();
    std::scoped_lock lock(data.lock);
    std::string text;
    for (const JournalEntry& entry : data.entries) {
        char prefix[48];
        std::snprintf(prefix, sizeof prefix, "%llu %lu ", static_cast<unsigned long long>(entry.sequence),
                      static_cast<unsigned long>(entry.threadId));
        text += prefix + entry.call + "\n";
    }
    return text;
}

void ClearJournal() {
    JournalData& data = Data();
    std::scoped_lock lock(data.lock);
    // The counter runs on: numbers do not restart after a clear.
    data.entries.clear();
}
