/*
 * Makes a folder under the temporary path on construction and deletes it on destruction, with file
 * errors ignored in both.
 */
#include "support/TempFolder.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::wstring& name) {
    static std::atomic<int> counter{0};
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id separates programs running at once, the counter separates objects within one.
    // A reused id may meet an old folder, hence the removal before creation.
    path_ = fs::path(base) / (name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    std::error_code error;
    fs::remove_all(path_, error);
    fs::create_directories(path_, error);
}

TempFolder::~TempFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
}

std::wstring TempFolder::TempEnvironment() const {
    return L"TMP=" + path_.wstring() + L"\nTEMP=" + path_.wstring();
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
