// The program's diagnostic log. Each run appends to "vantro__log-01.txt" in the folder
// "Quarvel-Vantro-Logs" under the user's temporary folder; creating the log shifts the files of
// earlier runs up by one, so the last twelve runs stay on disk (01 this run ... 12 the oldest).
//
//   logger::Instance()->Log(logger::Info, L"text");
//
// Every line starts "[yyyy-mm-dd hh:mm:ss][Level][thread id]" and a tab, in local time. The file
// holds one byte per character (Latin-1, CRLF line ends), so any editor reads it; characters
// above 255 are written as "x" and their hexadecimal code, as the configuration dump does.
#pragma once

#include <string>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/UniqueHandle.h"

class logger : public Singleton<logger> {
public:
    enum ELevel { Finest = 0, Finer = 1, Fine = 2, Config = 3, Info = 4, Warning = 5, Severe = 6 };

    // Opens filePath for appending, shared with other processes. A file that cannot be opened
    // leaves the log silent: the program does not depend on it.
    explicit logger(const std::wstring& filePath);
    virtual ~logger() = default;
    logger(const logger&) = delete;
    logger& operator=(const logger&) = delete;

    // Writes one entry; line breaks in text continue the entry on further lines without a stamp.
    // Any thread may log; entries never interleave.
    void Log(int level, const std::wstring& text);

private:
    friend class Singleton<logger>;
    // The process-wide instance: rotates the folder and opens this run's file.
    logger();

    CriticalSection lineLock_;
    UniqueFile file_;
};
