// Finding, checking and loading the tracker library: the version rule, the sign factors, the
// registry value read safely, and each library variant loaded by the adapter in a process of its
// own (a loaded library stays loaded, so one process cannot try two).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestRegistry.h"
#include "tracking/QuarvelLibrary.h"

namespace {

// The rows sit on both sides of the 3.5.16 minimum. A smaller major or minor number must lose
// however large the later parts are, as in 2.99.99 and 3.4.65535. In 3.4.272 the build is 0x110,
// so in a packed number its bit 8 would spill into the minor part and turn 4 into 5, leaving build
// 16.
TEST(TrackerLibraryVersion, PartsAreComparedInOrder) {
    struct Case {
        QvVersion version;
        bool accepted;
    };
    const Case cases[] = {
        {{3, 5, 16}, true},
        {{3, 5, 15}, false},
        {{3, 6, 0}, true},
        {{3, 7, 0}, true},
        {{4, 0, 0}, true},
        {{2, 99, 99}, false},
        // Packed into one number (major << 16 | minor << 8 | build) this equals 3.5.16.
        {{3, 4, 272}, false},
        {{3, 5, 300}, true},
        {{3, 4, 65535}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.version >= kQvMinimumVersion, c.accepted)
            << c.version.major << "." << c.version.minor << "." << c.version.build;
    }
}

// The factors change between builds 3.5.16 and 3.5.17: the z sign of the position and the x and z
// signs of the rating flip, while the y factors stay 1. The later versions in the table must keep
// the signs of 3.5.17.
TEST(TrackerLibraryVersion, SignFactorsFollowTheVersion) {
    struct Case {
        QvVersion version;
        double position[3];
        double rating[3];
    };
    const Case cases[] = {
        {{3, 5, 16}, {1, 1, 1}, {-1, 1, -1}},
        {{3, 5, 17}, {1, 1, -1}, {1, 1, 1}},
        {{3, 6, 0}, {1, 1, -1}, {1, 1, 1}},
        {{3, 7, 0}, {1, 1, -1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        QvSignFactors factors = SignFactorsFor(c.version);
        // Exact comparison of doubles is fine here, because the expected factors are only 1 and
        // -1, which have exact representations.
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(factors.position[axis], c.position[axis]) << c.version.minor << "." << c.version.build;
            EXPECT_EQ(factors.rating[axis], c.rating[axis]) << c.version.minor << "." << c.version.build;
        }
    }
}

TEST(TrackerLibraryRegistry, OnlyAnAbsolutePathOfTextTypeCounts) {
    TestRegistryKey key(L"TrackerLibraryRegistry");
    QvLibraryLocation location;
    location.registryRoot = HKEY_CURRENT_USER;
    location.registryKey = key.Path();
    // Has to run before the first setRaw, since RegSetKeyValueW creates the key when it is
    // missing.
    EXPECT_FALSE(ReadLibraryPathFromRegistry(location)) << "no key";

    // Writes type and byte count exactly as given, so that a text can be stored without its
    // terminator or under a wrong type. The assertion needs a function returning void and leaves
    // only this lambda: after a failed write the test goes on with the old value.
    auto setRaw = [&](DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.Path().c_str(), kQvRegistryValue, type, data, bytes),
                  ERROR_SUCCESS);
    };
    const std::wstring absolute = L"C:\\Program Files\\Norvale\\QuarvelAPI.dll";
    // 3 + 300 + 15 = 318 characters, which makes 638 bytes with the terminator.
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L"\\QuarvelAPI.dll";  // over 400 bytes
    struct Case {
        const char* name;
        DWORD type;
        std::wstring text;
        // Whether the stored byte count includes the closing null. The registry keeps a text
        // without one, so a reader has to supply the end itself.
        bool withTerminator;
        std::optional<std::wstring> expected;
    };
    const Case cases[] = {
        {"absolute path", REG_SZ, absolute, true, absolute},
        {"without a terminator", REG_SZ, absolute, false, absolute},
        {"longer than 400 bytes", REG_SZ, longPath, true, longPath},
        {"bare name", REG_SZ, L"QuarvelAPI.dll", true, std::nullopt},
        {"relative path", REG_SZ, L"Norvale\\QuarvelAPI.dll", true, std::nullopt},
        {"empty", REG_SZ, L"", true, std::nullopt},
        {"expandable", REG_EXPAND_SZ, L"%SystemRoot%\\QuarvelAPI.dll", true, std::nullopt},
        {"binary", REG_BINARY, absolute, true, std::nullopt},
    };
    wchar_t systemRoot[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"SystemRoot", systemRoot, MAX_PATH), 0u);
    for (const Case& c : cases) {
        // The absolute path has 39 characters: 80 bytes with the terminator, 78 without. The empty
        // text is stored as the 2 bytes of its terminator. Reading one character past size() is
        // valid because c_str() ends in a null.
        DWORD bytes = static_cast<DWORD>((c.text.size() + (c.withTerminator ? 1 : 0)) * sizeof(wchar_t));
        setRaw(c.type, c.text.c_str(), bytes);
        // The result for the expandable text depends on where Windows is installed, so it is built
        // from this machine's SystemRoot and replaces the nullopt of the table.
        std::optional<std::wstring> expected = c.expected;
        if (c.type == REG_EXPAND_SZ)
            expected = std::wstring(systemRoot) + L"\\QuarvelAPI.dll";
        EXPECT_EQ(ReadLibraryPathFromRegistry(location), expected) << c.name;
    }
    // Kept out of the table because its rows carry text only. It overwrites the same value, so the
    // last row's data cannot be read by mistake.
    DWORD number = 7;
    setRaw(REG_DWORD, &number, sizeof number);
    EXPECT_FALSE(ReadLibraryPathFromRegistry(location)) << "a number";
}

// The adapter in a child process; its report as key -> value.
std::map<std::string, std::string> Probe(const std::wstring& arguments) {
    TempFolder folder(L"AdapterProbeReport");
    std::filesystem::path out = folder.Path() / "report.txt";
    ChildProcess probe;
    // If the program does not start, the report holds only "error". Looking up another key then
    // gives an empty string, so the callers' comparisons with real values fail instead of passing
    // unnoticed.
    if (!probe.Start(L"adapter_probe.exe", L"--out \"" + out.wstring() + L"\" " + arguments))
        return {{"error", "not started"}};
    // The child writes the report file, so the file is read only after this wait.
    int code = probe.Wait(30000);
    std::map<std::string, std::string> report;
    std::istringstream lines(ReadFileBytes(out));
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first equals sign, so a value may contain further ones; lines without any
        // are skipped.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // Set after the lines are read, so the real exit code wins over a line of the same name.
    report["exit"] = std::to_string(code);
    return report;
}

// Without a trailing backslash: it would escape the closing quote on the command line.
std::wstring VariantFolder(const std::wstring& name) {
    // Joined without a separator, so TestProgramFolder() has to end in a backslash.
    return TestProgramFolder() + L"quarvel-variants\\" + name;
}

// Windows paths ignore case, so two spellings of one path are compared in lower case. The cast to
// unsigned char is needed because tolower is undefined for negative values, which a char above 127
// can have.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(TrackerLibraryLoading, EachVariantGivesItsResultAndState) {
    TempFolder empty(L"AdapterProbeEmpty");
    struct Case {
        const char* name;
        std::wstring folder;
        const char* result;
        const char* state;
    };
    // A library that is missing (201, state 1) must stay distinct from one that is present but
    // refused (132, state 2). A file without version information is refused like one that is too
    // old.
    const Case cases[] = {
        {"no library anywhere", empty.Path().wstring(), "201", "1"},
        {"3.5.15", VariantFolder(L"too-old"), "132", "2"},
        {"3.4.272", VariantFolder(L"overlapping"), "132", "2"},
        {"no version information", VariantFolder(L"no-version"), "132", "2"},
        {"3.5.16", VariantFolder(L"minimum"), "1", "0"},
        {"3.6.0", VariantFolder(L"newer"), "1", "0"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> report = Probe(L"--folder \"" + c.folder + L"\"");
        EXPECT_EQ(report["exit"], "0") << c.name;
        EXPECT_EQ(report["result"], c.result) << c.name;
        EXPECT_EQ(report["state"], c.state) << c.name;
    }
}

// Follows the factors through a real load to the delivered record. With 3.5.16 the z position
// stays 0.3 * 1 = 0.3 and the x rating becomes 0.4 * -1 = -0.4; with 3.6.0 they are -0.3 and 0.4.
TEST(TrackerLibraryLoading, SignFactorsReachTheStatusRecords) {
    struct Case {
        const wchar_t* variant;
        const char* positionZ;
        const char* ratingX;
        const char* ratingZ;
    };
    // The stand-in reports left relative position (0.1, 0.2, 0.3) and rating (0.4, 0.5, 0.6).
    const Case cases[] = {
        {L"minimum", "0.3", "-0.4", "-0.6"},
        {L"newer", "-0.3", "0.4", "0.6"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> report =
            Probe(L"--folder \"" + VariantFolder(c.variant) + L"\" --scenario status");
        // Without a delivered record the fields below would be empty strings, so the test stops
        // here and shows how far start and connect got.
        ASSERT_EQ(report["delivered"], "1") << "start " << report["start"] << ", connect " << report["connect"];
        EXPECT_EQ(report["position.x"], "0.1");
        EXPECT_EQ(report["position.y"], "0.2");
        EXPECT_EQ(report["position.z"], c.positionZ);
        EXPECT_EQ(report["rating.x"], c.ratingX);
        EXPECT_EQ(report["rating.y"], "0.5");
        EXPECT_EQ(report["rating.z"], c.ratingZ);
    }
}

TEST(TrackerLibraryLoading, RegistryPathComesFirstAndFallsBackToTheProgramFolder) {
    TestRegistryKey key(L"AdapterProbeRegistry");
    TempFolder outside(L"AdapterProbeOutside");
    // The copy has the same file name in another folder, so only the reported path tells which of
    // the two libraries was loaded.
    std::filesystem::path copy = outside.Path() / "QuarvelAPI.dll";
    std::filesystem::copy_file(TestProgramFolder() + L"QuarvelAPI.dll", copy);

    TestRegistryKey::SetText(key.Path(), kQvRegistryValue, copy.wstring());
    std::map<std::string, std::string> report = Probe(L"--registry \"" + key.Path() + L"\"");
    EXPECT_EQ(report["result"], "1");
    EXPECT_EQ(Lower(report["library"]), Lower(copy.string())) << "the library outside the search path";

    // A path that does not load falls back to the library beside the program.
    TestRegistryKey::SetText(key.Path(), kQvRegistryValue, (outside.Path() / "Missing.dll").wstring());
    // The value is still an absolute path, so reading it succeeds and it is the load that fails. A
    // new child is started because the first one already holds a library.
    report = Probe(L"--registry \"" + key.Path() + L"\"");
    EXPECT_EQ(report["result"], "1");
    EXPECT_EQ(Lower(report["library"]), Lower(std::filesystem::path(TestProgramFolder() + L"QuarvelAPI.dll").string()));
}

// The installation's own value under HKEY_LOCAL_MACHINE, put back as it was afterwards (the
// prefix is shared with the other tests of the run).
class InstalledRegistryValue {
public:
    // The first query gives type and size, the second the bytes. RRF_NOEXPAND keeps an expandable
    // text in its raw form; otherwise its expanded text would be written back.
    InstalledRegistryValue() {
        DWORD bytes = 0;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, kQvRegistryKey, kQvRegistryValue, RRF_RT_ANY | RRF_NOEXPAND, &type_,
                         nullptr, &bytes) == ERROR_SUCCESS) {
            saved_.resize(bytes);
            RegGetValueW(HKEY_LOCAL_MACHINE, kQvRegistryKey, kQvRegistryValue, RRF_RT_ANY | RRF_NOEXPAND, &type_,
                         saved_.data(), &bytes);
            hadValue_ = true;
        }
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kQvRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            &disposition) == ERROR_SUCCESS) {
            // RegCreateKeyExW also opens an existing key. The disposition tells the two apart, so
            // the destructor removes the key only if this object made it.
            createdKey_ = disposition == REG_CREATED_NEW_KEY;
            RegCloseKey(key);
        }
    }
    // Puts the old value back with its type, or deletes the test's value if there was none, and
    // only then removes a key created here.
    ~InstalledRegistryValue() {
        if (hadValue_)
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, kQvRegistryKey, kQvRegistryValue, type_, saved_.data(),
                            static_cast<DWORD>(saved_.size()));
        else
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kQvRegistryKey, kQvRegistryValue);
        if (createdKey_)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kQvRegistryKey);
    }
    // The size counts the terminating null. False means the value could not be written, for
    // instance for lack of rights to the machine key.
    bool Set(const std::wstring& path) {
        return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kQvRegistryKey, kQvRegistryValue, REG_SZ, path.c_str(),
                               static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    // Kept apart from saved_ because a value can exist with no bytes and must then be restored,
    // not deleted.
    bool hadValue_ = false;
    bool createdKey_ = false;
    DWORD type_ = REG_SZ;
    std::vector<BYTE> saved_;
};

TEST(TrackerLibraryLoading, TheInstalledPathUnderTheMachineKeyIsUsed) {
    TempFolder outside(L"AdapterProbeInstalled");
    std::filesystem::path copy = outside.Path() / "QuarvelAPI.dll";
    std::filesystem::copy_file(TestProgramFolder() + L"QuarvelAPI.dll", copy);
    std::map<std::string, std::string> report;
    {
        // Must live until the child has ended, since the child reads the value. The inner scope
        // restores the registry before the results are checked, and also when the assertion on Set
        // leaves the test early.
        InstalledRegistryValue installed;
        ASSERT_TRUE(installed.Set(copy.wstring()));
        report = Probe(L"--installed");
    }
    EXPECT_EQ(report["result"], "1");
    EXPECT_EQ(Lower(report["library"]), Lower(copy.string()));
}

TEST(TrackerLibraryLoading, MissingOptionalFunctionsAreFailuresNotCalls) {
    std::map<std::string, std::string> report =
        Probe(L"--folder \"" + VariantFolder(L"no-optional") + L"\" --scenario optional");
    // Checked first, because a child that crashed on a missing function would leave an incomplete
    // report.
    ASSERT_EQ(report["exit"], "0");
    ASSERT_EQ(report["result"], "1") << "the optional functions are not needed to load";
    // An operation that never reported gives an empty string, not "0", so it cannot pass as a
    // proper failure.
    for (const char* operation : {"calibrate", "abortCalibration", "acceptCalibrationPoint", "saveCalibration",
                                  "loadCalibration", "setTrackingMode", "getTimestamp"})
        EXPECT_EQ(report[operation], "0") << operation;
    EXPECT_EQ(report["getCalibrationStatus"], "0");
    EXPECT_EQ(report["serial"], "0");
    // The whole list is compared, so the order counts too: both callbacks are unset before the
    // disconnect.
    EXPECT_EQ(report["shutdown"], "qv_SetSampleCallback,qv_SetCalibrationCallback,qv_Disconnect")
        << "shutdown without qv_Quit";
}

}  // namespace
