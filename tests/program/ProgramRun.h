// For tests that run Tessivo.exe as a user would: a clean product key whose update check stays on
// this machine, the quit request to the program's main thread and its log.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/ScreenInfo.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"

namespace programtest {

inline const std::wstring kProductKey = L"Software\\Norvale\\Quarvel Tessivo";

// The program's main thread is the process's first thread; its queue exists from the start, so
// the quit request may arrive at any time after the process was created.
inline bool PostQuitWhenQueueExists(const ChildProcess& program) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (PostThreadMessageW(program.MainThreadId(), WM_QUIT, 0, 0))
            return true;
        Sleep(10);
    }
    return false;
}

// The log of the program's only run in this temporary folder, as far as it is written.
inline std::string ReadProgramLog(const TempFolder& temp) {
    return ReadFileBytes(temp.Path() / L"Quarvel-Vantro-Logs" / L"vantro__log-01.txt");
}

// The log of the program's only run in this temporary folder, once it contains text (or after
// ten seconds).
inline std::string WaitForLog(const TempFolder& temp, const char* text) {
    std::string log;
    for (int attempt = 0; attempt < 1000 && log.find(text) == std::string::npos; ++attempt) {
        Sleep(10);
        log = ReadProgramLog(temp);
    }
    return log;
}

// Makes profile (beside "default") the current profile of an already imported configuration, so
// the program takes the values a test writes under the returned key instead of creating the
// profile afresh.
inline std::wstring UseProfile(const std::wstring& profile) {
    TestRegistryKey::SetText(kProductKey, L"CurrentUserProfile", profile);
    TestRegistryKey::SetText(kProductKey, L"AvailableUserProfiles",
                             profile == L"default" ? profile : L"default;" + profile);
    TestRegistryKey::SetDword(kProductKey, L"Config_1_4_Imported", 1);
    return kProductKey + L"\\" + profile;
}

inline std::wstring UseDefaultProfile() {
    return UseProfile(L"default");
}

// No monitor under Wine tells its physical size, so the program would ask for it at every start:
// the answers are given here beforehand, for each monitor there is.
inline void AnswerScreenSizeQuestions() {
    const struct {
        bool primary;
        const wchar_t* id;
        const wchar_t* width;
        const wchar_t* height;
    } screens[] = {
        {true, L"MeasuredScreenId_Primary", L"MeasuredScreenWidth_Primary", L"MeasuredScreenHeight_Primary"},
        {false, L"MeasuredScreenId_Secondary", L"MeasuredScreenWidth_Secondary", L"MeasuredScreenHeight_Secondary"},
    };
    for (const auto& s : screens) {
        const ScreenInfo screen(s.primary);
        if (!screen.valid)
            continue;
        TestRegistryKey::SetText(kProductKey, s.id, std::wstring(screen.monitorId.CStr()));
        TestRegistryKey::SetDword(kProductKey, s.width, static_cast<DWORD>(screen.widthMm));
        TestRegistryKey::SetDword(kProductKey, s.height, static_cast<DWORD>(screen.heightMm));
    }
}

// The product key a started program finds: a clean one with the screens' sizes answered, an update
// check that stays on this machine and "default" as the current profile. The start-up calibration is
// chosen here, so a test sees the mode bar (off) or the wizard (on) by its own choice, never by the
// setting's default. Returns the profile's key.
inline std::wstring PrepareProductKey(bool startupCalibration = false) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
    AnswerScreenSizeQuestions();
    TestRegistryKey::SetText(kProductKey, L"UpdateServer", L"127.0.0.1");
    const std::wstring profile = UseDefaultProfile();
    TestRegistryKey::SetDword(profile, L"StartupCalibration", startupCalibration ? 1 : 0);
    return profile;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override { profileKey_ = PrepareProductKey(); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str()); }

    // For a test of the start-up calibration: the program shows the wizard instead of the bar.
    void StartWithStartupCalibration() { TestRegistryKey::SetDword(profileKey_, L"StartupCalibration", 1); }
    // For a test of the very first start: no profile yet (its start-up calibration is then on).
    void ForgetProfiles() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey.c_str());
        AnswerScreenSizeQuestions();
        TestRegistryKey::SetText(kProductKey, L"UpdateServer", L"127.0.0.1");
    }

    std::wstring profileKey_;  // the current profile's key
};

}  // namespace programtest
