/*
 * Holds calibrations in a map ordered by name and, once a path is set, mirrors the whole map in a
 * text file. SetFile replaces the map with the file's contents, Save changes the map and rewrites
 * the file from it, and lookups use memory alone. ParseCalibration and WriteFile are two halves of
 * one line format and must change together. There is no locking here, so callers sharing a store
 * must hold their own lock.
 */
#include "standins/quarvel/CalibrationStore.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/UniqueHandle.h"

namespace {

constexpr size_t kMaxNameBytes = kQvNameSize - 1;
constexpr DWORD kMaxFileBytes = 4 * 1024 * 1024;

bool ParseCalibration(const std::string& line, std::string& name, StoredCalibration& calibration) {
    std::istringstream in(line);
    if (!(in >> name >> calibration.method) || !CalibrationStore::IsValidName(name.c_str()))
        return false;
    std::string point;
    while (in >> point) {
        StoredPoint stored;
        int number = 0;
        int consumed = 0;
        // %n gives the characters read, so trailing text is caught: "2:576:324:0x" yields four
        // numbers, but 11 characters consumed against a size of 12.
        if (std::sscanf(point.c_str(), "%d:%d:%d:%d%n", &number, &stored.x, &stored.y, &stored.flag, &consumed) != 4 ||
            consumed != static_cast<int>(point.size()))
            return false;
        calibration.points[number] = stored;
    }
    return true;
}

}  // namespace

bool CalibrationStore::IsValidName(const char* name) {
    if (name == nullptr)
        return false;
    // Looks one byte past the limit, enough to tell a name that is too long without reading on to
    // its end.
    size_t length = strnlen(name, kMaxNameBytes + 1);
    if (length == 0 || length > kMaxNameBytes)
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // A blank inside a name would split it when the line is read back.
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

bool CalibrationStore::SetFile(const std::wstring& path) {
    path_ = path;
    // Emptied first, so entries of the previous file do not mix with those of the new one.
    calibrations_.clear();
    return path_.empty() || ReadFile();
}

bool CalibrationStore::Save(const std::string& name, const StoredCalibration& calibration) {
    calibrations_[name] = calibration;
    return path_.empty() || WriteFile();
}

// The pointer stays good until Clear or SetFile empties the map; saving under the same name
// changes what it points to.
const StoredCalibration* CalibrationStore::Find(const std::string& name) const {
    auto found = calibrations_.find(name);
    return found == calibrations_.end() ? nullptr : &found->second;
}

std::vector<std::string> CalibrationStore::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : calibrations_)
        names.push_back(entry.first);
    return names;
}

void CalibrationStore::Clear() {
    calibrations_.clear();
    path_.clear();
}

bool CalibrationStore::ReadFile() {
    UniqueFile file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxFileBytes)
        return false;
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file needs no read and gives an empty store; a short read counts as a failure.
    if (!text.empty() &&
        (!::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()))
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read as raw bytes, so the "\r" of each "\r\n" is still there after getline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string name;
        StoredCalibration calibration;
        // A damaged line is skipped; the others are still good.
        if (ParseCalibration(line, name, calibration))
            calibrations_[name] = calibration;
    }
    return true;
}

bool CalibrationStore::WriteFile() const {
    std::string text;
    for (const auto& [name, calibration] : calibrations_) {
        text += name + " " + std::to_string(calibration.method);
        for (const auto& [number, point] : calibration.points) {
            // Four numbers of up to 11 characters, three colons, a blank and the terminator need
            // 49 bytes.
            char item[64];
            std::snprintf(item, sizeof item, " %d:%d:%d:%d", number, point.x, point.y, point.flag);
            text += item;
        }
        text += "\r\n";
    }
    UniqueFile file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}
