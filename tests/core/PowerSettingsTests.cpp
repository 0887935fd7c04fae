/*
 * Checks the code that switches processor idling off and on, against a fake power scheme in
 * memory. FakePower fills a PowerFunctions table with functions that work on the one global
 * scheme, and ResetScheme sets its values and names the call that shall fail. Written values are
 * merely stored until SetActiveScheme copies them to the applied ones, so the tests can tell the
 * two apart. The last test passes no table and so reaches the system's own functions.
 */
#include <gtest/gtest.h>

#include "core/PowerSettings.h"

namespace {

enum class Call { kNone, kGetActiveScheme, kReadAc, kReadDc, kWriteAc, kWriteDc, kSetActiveScheme };

// One power scheme with the idle-disable setting; the stored values and the values in effect
// (those of the last PowerSetActiveScheme) are kept apart.
struct FakeScheme {
    DWORD ac = 0;
    DWORD dc = 0;
    DWORD appliedAc = 0;
    DWORD appliedDc = 0;
    Call failing = Call::kNone;
};
// Global because the table holds plain function pointers, which cannot carry an object of their
// own. It keeps its values from test to test, so a test that uses it calls ResetScheme first.
FakeScheme scheme;

constexpr GUID kSchemeGuid = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};

// The chosen failure comes first, then the arguments: a root key, another scheme or another
// setting is refused, so code that addresses the wrong value cannot pass a test by luck.
DWORD Check(Call call, HKEY root, const GUID* s, const GUID* group, const GUID* setting) {
    if (scheme.failing == call)
        return ERROR_ACCESS_DENIED;
    if (root || !s || *s != kSchemeGuid || !group || *group != kProcessorSettingsSubgroup || !setting ||
        *setting != kProcessorIdleDisable)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// The GUID is allocated with LocalAlloc because the caller of PowerGetActiveScheme frees it with
// LocalFree.
DWORD WINAPI GetActiveScheme(HKEY root, GUID** active) {
    if (scheme.failing == Call::kGetActiveScheme || root)
        return ERROR_ACCESS_DENIED;
    *active = static_cast<GUID*>(LocalAlloc(LMEM_FIXED, sizeof(GUID)));
    **active = kSchemeGuid;
    return ERROR_SUCCESS;
}

DWORD WINAPI SetActiveScheme(HKEY root, const GUID* s) {
    if (scheme.failing == Call::kSetActiveScheme || root || !s || *s != kSchemeGuid)
        return ERROR_ACCESS_DENIED;
    scheme.appliedAc = scheme.ac;
    scheme.appliedDc = scheme.dc;
    return ERROR_SUCCESS;
}

// Call and field are template arguments, so each instance is an ordinary function with the
// signature that the table needs.
template <Call call, DWORD FakeScheme::*field>
DWORD WINAPI Read(HKEY root, const GUID* s, const GUID* group, const GUID* setting, DWORD* value) {
    DWORD result = Check(call, root, s, group, setting);
    if (result == ERROR_SUCCESS)
        *value = scheme.*field;
    return result;
}

template <Call call, DWORD FakeScheme::*field>
DWORD WINAPI Write(HKEY root, const GUID* s, const GUID* group, const GUID* setting, DWORD value) {
    DWORD result = Check(call, root, s, group, setting);
    if (result == ERROR_SUCCESS)
        scheme.*field = value;
    return result;
}

PowerFunctions FakePower() {
    PowerFunctions power;
    power.writeAcValueIndex = Write<Call::kWriteAc, &FakeScheme::ac>;
    power.writeDcValueIndex = Write<Call::kWriteDc, &FakeScheme::dc>;
    power.readAcValueIndex = Read<Call::kReadAc, &FakeScheme::ac>;
    power.readDcValueIndex = Read<Call::kReadDc, &FakeScheme::dc>;
    power.setActiveScheme = SetActiveScheme;
    power.getActiveScheme = GetActiveScheme;
    return power;
}

void ResetScheme(DWORD ac, DWORD dc, Call failing = Call::kNone) {
    scheme = FakeScheme{ac, dc, ac, dc, failing};
}

}  // namespace

TEST(ProcessorPower, DisabledOnlyWhenMainsAndBatteryBothDisable) {
    // Any value but 0 disables, hence {2, 1} gives true. When the scheme or a value cannot be
    // read, the answer is false even with 1 stored for both.
    const struct {
        DWORD ac;
        DWORD dc;
        Call failing;
        bool disabled;
    } cases[] = {
        {1, 0, Call::kNone, false},   {0, 1, Call::kNone, false}, {0, 0, Call::kNone, false},
        {1, 1, Call::kNone, true},    {2, 1, Call::kNone, true},  {1, 1, Call::kGetActiveScheme, false},
        {1, 1, Call::kReadDc, false},
    };
    for (const auto& c : cases) {
        ResetScheme(c.ac, c.dc, c.failing);
        EXPECT_EQ(IsProcessorIdleDisabled(FakePower()), c.disabled) << c.ac << "/" << c.dc;
    }
}

TEST(ProcessorPower, SetThenReadBack) {
    ResetScheme(0, 0);
    ASSERT_TRUE(SetProcessorIdleDisabled(FakePower(), true));
    EXPECT_TRUE(IsProcessorIdleDisabled(FakePower()));
    EXPECT_EQ(scheme.appliedAc, 1u);  // applied, not only stored
    EXPECT_EQ(scheme.appliedDc, 1u);

    ASSERT_TRUE(SetProcessorIdleDisabled(FakePower(), false));
    EXPECT_FALSE(IsProcessorIdleDisabled(FakePower()));
    EXPECT_EQ(scheme.appliedAc, 0u);
    EXPECT_EQ(scheme.appliedDc, 0u);
}

TEST(ProcessorPower, FailedChangeLeavesTheSchemeAsItWas) {
    for (Call failing : {Call::kGetActiveScheme, Call::kReadAc, Call::kReadDc, Call::kWriteAc, Call::kWriteDc,
                         Call::kSetActiveScheme}) {
        for (bool disable : {true, false}) {
            // The start value is the opposite of the requested one, so a value left changed shows
            // up. If SetActiveScheme fails, both stored values have been written by then and must
            // be put back.
            DWORD before = disable ? 0 : 1;
            ResetScheme(before, before, failing);
            EXPECT_FALSE(SetProcessorIdleDisabled(FakePower(), disable)) << static_cast<int>(failing);
            EXPECT_EQ(scheme.ac, before) << static_cast<int>(failing);
            EXPECT_EQ(scheme.dc, before) << static_cast<int>(failing);
            EXPECT_EQ(scheme.appliedAc, before) << static_cast<int>(failing);
            EXPECT_EQ(scheme.appliedDc, before) << static_cast<int>(failing);
        }
    }
}

TEST(ProcessorPower, SystemWithoutThePowerFunctionsIsUnsupported) {
    // Wine's PowrProf lacks the value functions; asking twice must not call through a missing one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(LoadPowerApi());
        EXPECT_FALSE(SetProcessorIdleDisabled(true));
        EXPECT_FALSE(IsProcessorIdleDisabled());
        EXPECT_FALSE(SetProcessorIdleDisabled(false));
    }
}
