// The user guide: the file beside the program (never one in the current folder), opened with the
// system's own HTML Help. The mode bar and the settings window open it.
#pragma once

#include <atomic>
#include <string>

class UserGuide {
public:
    // Opens the guide at a full path; tests put their own in place of HTML Help.
    using Opener = void (*)(const std::wstring& path);
    static inline std::atomic<Opener> opener{nullptr};

    static std::wstring Path();
    // A missing guide or help component shows nothing.
    static void Open();
};
