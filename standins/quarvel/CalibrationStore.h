// The calibrations the simulated server keeps by name. In memory by default; with a file they
// survive the process, as a real server keeps them across runs of the program.
//
// File format, one calibration per line: "<name> <method>" then " <number>:<x>:<y>:<flag>" per
// point. Names are 1 to 255 printable ASCII characters without blanks, which is every name the
// program makes (URL-encoded profile names) and keeps the format unambiguous.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "standins/quarvel/CalibrationMachine.h"

class CalibrationStore {
public:
    static bool IsValidName(const char* name);

    // Keeps the calibrations in path from now on and reads what it holds (a missing file is an
    // empty store). An empty path keeps them in memory only. False when the file cannot be read.
    bool SetFile(const std::wstring& path);
    // Stores and, with a file, writes the file; false when it cannot be written.
    bool Save(const std::string& name, const StoredCalibration& calibration);
    const StoredCalibration* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
    void Clear();

private:
    bool ReadFile();
    bool WriteFile() const;

    std::map<std::string, StoredCalibration> calibrations_;
    std::wstring path_;
};
