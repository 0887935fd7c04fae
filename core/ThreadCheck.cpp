/*
 * Keeps one process-wide failure hook in an atomic pointer that is never null, so a failed check
 * calls it without testing it.
 */
#include "core/ThreadCheck.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"

namespace {

// Source paths and conditions are ASCII.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

void LogAndAbort(const char* file, int line, const char* condition) {
    LogLine(logger::Severe,
            L"Thread check failed at " + Widen(file) + L":" + std::to_wstring(line) + L": " + Widen(condition));
    std::abort();
}

std::atomic<ThreadCheckHook> installedHook{&LogAndAbort};

}  // namespace

ThreadCheckHook SetThreadCheckHook(ThreadCheckHook hook) {
    // The exchange is atomic, so two threads installing at once each get back the hook they really
    // replaced.
    return installedHook.exchange(hook ? hook : &LogAndAbort);
}

void ThreadCheckFailed(const char* file, int line, const char* condition) {
    installedHook.load()(file, line, condition);
}
