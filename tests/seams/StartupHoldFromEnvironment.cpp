// The test build's start-up hold: TESSIVO_STARTUP_HOLD="<moment>;<held event>;<release event>" makes
// the program's main thread stop at that moment of its start-up (program/StartupMoments.h), signal
// the first named event and wait for the second, so a test can bring a client's command in there.
// Moments: "pipe-served", "last-step", "after-last-step". Without the variable nothing is held.
#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"
#include "program/StartupMoments.h"

namespace {

constexpr wchar_t kVariable[] = L"TESSIVO_STARTUP_HOLD";
// A test that never releases does not keep the program for ever.
constexpr DWORD kLongestHoldMs = 60000;

const wchar_t* MomentName(StartupMoment moment) {
    switch (moment) {
    case StartupMoment::PipeServed: return L"pipe-served";
    case StartupMoment::LastStep: return L"last-step";
    case StartupMoment::AfterLastStep: return L"after-last-step";
    }
    return L"";
}

void HoldAsTheEnvironmentSays(StartupMoment moment) {
    wchar_t text[512];
    const DWORD length = GetEnvironmentVariableW(kVariable, text, 512);
    if (length == 0 || length >= 512)
        return;
    const std::wstring value(text, length);
    const size_t first = value.find(L';');
    const size_t second = first == std::wstring::npos ? first : value.find(L';', first + 1);
    if (second == std::wstring::npos || value.substr(0, first) != MomentName(moment))
        return;
    UniqueEvent held(OpenEventW(EVENT_MODIFY_STATE, FALSE, value.substr(first + 1, second - first - 1).c_str()));
    UniqueEvent release(OpenEventW(SYNCHRONIZE, FALSE, value.substr(second + 1).c_str()));
    if (!held || !release)
        return;
    SetEvent(held.Get());
    WaitForSingleObject(release.Get(), kLongestHoldMs);
}

[[maybe_unused]] const bool installed = (SetStartupHold(&HoldAsTheEnvironmentSays), true);

}  // namespace
