// A program killed in the middle of its settings writes: settings_process.exe saves two sets of
// values in turn through the store until it is killed, twenty times at varying moments. Every
// value of the product key and of the profile key keeps its registry type and holds either its
// old or its new value: no value is lost, cut or left of another type.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <random>
#include <string>

#include "core/UniqueHandle.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"

namespace {

constexpr DWORD kWait = 30000;

int RunStore(const std::wstring& arguments, const TempFolder& temp) {
    ChildProcess child;
    if (!child.Start(L"settings_process.exe", arguments, temp.TempEnvironment()))
        return -1;
    return child.Wait(kWait);
}

TEST(ConfigStoreProcess, EveryValueIsItsOldOrItsNewOneAfterAKillDuringWrites) {
    TestRegistryKey registry(L"ConfigStoreKill");
    TempFolder temp(L"ConfigStoreKill");
    const std::wstring product = registry.Sub(L"Product");
    const std::wstring quoted = L"\"" + product + L"\"";
    ASSERT_EQ(RunStore(quoted + L" new", temp), 0);
    const std::map<std::wstring, std::string> newer = TestRegistryKey::Snapshot(product);
    ASSERT_EQ(RunStore(quoted + L" old", temp), 0);
    const std::map<std::wstring, std::string> older = TestRegistryKey::Snapshot(product);
    ASSERT_EQ(older.size(), newer.size());
    ASSERT_GT(older.size(), 60u) << "the profile key and the product key each hold their values";

    const std::wstring eventName = L"Local\\TessivoSettingsBurst" + std::to_wstring(GetCurrentProcessId());
    UniqueEvent started(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(started);
    std::mt19937 random(29);
    std::uniform_int_distribution<DWORD> delay(0, 40);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ResetEvent(started.Get());
        ChildProcess child;
        ASSERT_TRUE(child.Start(L"settings_process.exe", quoted + L" burst " + eventName, temp.TempEnvironment()));
        HANDLE waits[] = {started.Get(), child.Handle()};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, kWait), WAIT_OBJECT_0) << "the burst did not begin";
        // Anywhere in the following saves; a fixed pause would hit the same place every time.
        Sleep(delay(random));
        child.Kill();

        const std::map<std::wstring, std::string> after = TestRegistryKey::Snapshot(product);
        EXPECT_EQ(after.size(), older.size());
        for (const auto& [name, value] : older) {
            auto found = after.find(name);
            if (found == after.end()) {
                ADD_FAILURE() << "lost: " << std::string(name.begin(), name.end());
                continue;
            }
            EXPECT_TRUE(found->second == value || found->second == newer.at(name))
                << "neither old nor new: " << std::string(name.begin(), name.end());
        }
    }
}

// Each stored value outside its range is logged once, however often it is loaded.
TEST(ConfigStoreProcess, AValueOutsideItsRangeIsLoggedOnce) {
    TestRegistryKey registry(L"ConfigStoreLog");
    TempFolder temp(L"ConfigStoreLog");
    const std::wstring product = registry.Sub(L"Product");
    TestRegistryKey::SetText(product, L"CurrentUserProfile", L"default");
    TestRegistryKey::SetDword(product, L"Config_1_4_Imported", 1);
    TestRegistryKey::SetDword(product + L"\\default", L"MouseDwellDuration", 0);
    TestRegistryKey::SetDword(product + L"\\default", L"AccessButton", 99);
    TestRegistryKey::SetDword(product + L"\\default", L"MouseMode", 2);
    ASSERT_EQ(RunStore(L"\"" + product + L"\" load", temp), 0);

    const std::string log = ReadFileBytes(temp.Path() / L"Quarvel-Vantro-Logs" / L"vantro__log-01.txt");
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("]\tSettings: MouseDwellDuration 0 is outside 400 to 2000; 400 is used."), 1u) << log;
    EXPECT_EQ(count("]\tSettings: AccessButton 99 is outside 0 to 4; 1 is used."), 1u) << log;
    EXPECT_EQ(count("][Warning]["), 2u) << log;
    EXPECT_EQ(count("MouseMode"), 0u) << log;
}

}  // namespace
