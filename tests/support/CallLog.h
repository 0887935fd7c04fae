// The calls a test double received, in order, from any thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/CriticalSection.h"
#include "core/UniqueHandle.h"

class CallLog {
public:
    void Add(const std::string& call) {
        ScopedLock lock(lock_);
        calls_.push_back(call);
        SetEvent(changed_.Get());
    }
    std::vector<std::string> Calls() const {
        ScopedLock lock(lock_);
        return calls_;
    }
    void Clear() {
        ScopedLock lock(lock_);
        calls_.clear();
    }
    // Until call is among the calls; false when the time ran out.
    bool WaitFor(const std::string& call, DWORD milliseconds) const {
        for (ULONGLONG deadline = GetTickCount64() + milliseconds;;) {
            for (const std::string& made : Calls()) {
                if (made == call)
                    return true;
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            WaitForSingleObject(changed_.Get(), static_cast<DWORD>(deadline - now));
        }
    }

private:
    mutable CriticalSection lock_;
    std::vector<std::string> calls_;
    UniqueEvent changed_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};
