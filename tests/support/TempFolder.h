// A temporary folder of a test's own, removed with everything in it at the end. Child programs
// get it as their TMP and TEMP (TempEnvironment) in place of the user's temporary folder.
#pragma once

#include <filesystem>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // "TMP=<folder>\nTEMP=<folder>" for ChildProcess::Start.
    std::wstring TempEnvironment() const;

private:
    std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
