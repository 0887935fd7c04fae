/*
 * Pins down how a version text is understood and an installer located, in three tables of cases.
 * PackVersion turns a version into one integer, ParseVersionFile takes version, file name and
 * description out of marked lines and sets newer, and InstallerUrl turns a file name into a server
 * path or refuses it. Each row runs under its own trace, so a failure names the row.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/StringA.h"
#include "services/UpdateVersionFile.h"

namespace {

TEST(UpdateVersionFile, PacksAByteAPartWithoutMasking) {
    struct Case {
        const wchar_t* text;
        int32_t packed;
    };
    const Case cases[] = {
        {L"1.9.4.0", 0x01090400},
        {L"1.10.0.0", 0x010A0000},
        {L"1.9.3.255", 0x010903FF},
        {L"1.9", 0x01090000},
        {L"", 0},
        {L"1.9.4.0.7", 0x01090400},
        {L"1.8.256.0", 0x01090000},  // the third part spills into the second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << StringA(StringW(c.text)).CStr());
        EXPECT_EQ(PackVersion(c.text), c.packed);
    }
}

TEST(UpdateVersionFile, ReadsTheLinesUpToTheFirstEmptyOne) {
    struct Case {
        const char* name;
        const wchar_t* text;
        bool hasVersion;
        bool newer;
        const wchar_t* version;
        const wchar_t* file;
        const wchar_t* description;
    };
    const Case cases[] = {
        {"the program's own version", L"Version: 1.9.4.0\r\n", true, false, L"1.9.4.0", L"", L""},
        {"last part one above", L"Version: 1.9.4.1\r\n", true, true, L"1.9.4.1", L"", L""},
        {"two-digit part, no final line end", L"Version: 1.10.0.0", true, true, L"1.10.0.0", L"", L""},
        {"older with a full byte", L"Version: 1.9.3.255\r\n", true, false, L"1.9.3.255", L"", L""},
        {"a whole file", L"Version: 1.9.5.0\r\nFile: TessivoSetup-1.9.5.0.msi\r\nDescription: First|Second\r\n", true,
         true, L"1.9.5.0", L"TessivoSetup-1.9.5.0.msi", L"First\r\nSecond"},
        {"empty first line", L"\r\nVersion: 2.0.0.0\r\nFile: a.msi\r\n", false, false, L"", L"", L""},
        {"nothing after the empty line", L"Version: 1.9.4.0\r\n\r\nVersion: 2.0.0.0\r\nFile: a.msi\r\n", true, false,
         L"1.9.4.0", L"", L""},
        {"the last version line decides", L"Version: 2.0.0.0\r\nVersion: 1.0.0.0\r\n", true, false, L"1.0.0.0", L"",
         L""},
        {"marker inside the line", L"Latest Version: 1.9.5.0\r\n", true, true, L"1.9.5.0", L"", L""},
        {"description naming other markers", L"Description: New File: names|Version: 3 notes\r\nVersion: 1.9.4.0\r\n",
         true, false, L"1.9.4.0", L"", L"New File: names\r\nVersion: 3 notes"},
        {"unknown lines", L"Content: text\r\nVersion:1.9.5.0\r\n", false, false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VersionFile file = ParseVersionFile(c.text);
        EXPECT_EQ(file.hasVersion, c.hasVersion);
        EXPECT_EQ(file.newer, c.newer);
        EXPECT_EQ(file.versionText, c.version);
        EXPECT_EQ(file.fileName, c.file);
        EXPECT_EQ(file.description, c.description);
    }
}

TEST(UpdateVersionFile, InstallerUrlEscapesTheNameAndRefusesPaths) {
    struct Case {
        const wchar_t* fileName;
        const wchar_t* url;  // null: refused
    };
    // Reserved and control characters become % and two hex digits, the percent sign included: "%g"
    // turns into "%25g". Names that are empty, only "." or "..", or contain a slash or backslash
    // get no URL, while "...msi" is an ordinary name.
    const Case cases[] = {
        {L"TessivoSetup-1.9.5.0_x~64.msi", L"/fileadmin/download/software/Wq7nTe2k/TessivoSetup-1.9.5.0_x~64.msi"},
        {L"a b&c=d?e#f%g+h;i:j\"k", L"/fileadmin/download/software/Wq7nTe2k/a%20b%26c%3Dd%3Fe%23f%25g%2Bh%3Bi%3Aj%22k"},
        {L"tab\tline\r\n\x7f.msi", L"/fileadmin/download/software/Wq7nTe2k/tab%09line%0D%0A%7F.msi"},
        {L"...msi", L"/fileadmin/download/software/Wq7nTe2k/...msi"},
        {L"", nullptr},
        {L".", nullptr},
        {L"..", nullptr},
        {L"../setup.msi", nullptr},
        {L"old/setup.msi", nullptr},
        {L"..\\setup.msi", nullptr},
        {L"C:\\setup.msi", nullptr},
        {L"/setup.msi", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << StringA(StringW(c.fileName)).CStr());
        const std::optional<StringW> url = InstallerUrl(c.fileName);
        // This has to be an ASSERT: for a refused name that still got a URL, the comparison below
        // would run against a null pointer.
        ASSERT_EQ(url.has_value(), c.url != nullptr);
        if (url) {
            EXPECT_EQ(*url, c.url);
        }
    }
}

}  // namespace
