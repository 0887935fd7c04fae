// Texts by resource id from the real language libraries beside the tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/LocalizedText.h"
#include "core/ResourceStrings.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kCalibrationTab = 1000;  // "Calibration", "Kalibrierung" in German
constexpr unsigned kProfileLabel = 1173;    // holds "$0$"

TEST(ResourceStrings, DetectLanguageFollowsTheInterfaceLanguage) {
    struct Case {
        LANGID language;
        int expected;
    };
    // The low ten bits of a LANGID name the language and the rest the region: 0x0407 and 0x0807
    // are both German and give 2. English is split, with 0x0409 giving 8 and the others 1.
    // Languages without a library, such as 0x0411, fall back to 1.
    const Case cases[] = {
        {0x0409, 8}, {0x0809, 1}, {0x0C09, 1}, {0x0804, 3}, {0x0404, 3}, {0x0407, 2}, {0x0807, 2},
        {0x040C, 6}, {0x040D, 4}, {0x0414, 5}, {0x0814, 5}, {0x041D, 7}, {0x0411, 1}, {0x0419, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceStrings::DetectLanguageFor(c.language), c.expected) << std::hex << c.language;
}

TEST(ResourceStrings, LanguageNumbersOutsideTheTableGiveEnglish) {
    ResourceStrings strings(TestProgramFolder());
    // Taken from a second object on which no language was set, so the calls below cannot affect
    // the text they are compared with.
    StringW english = ResourceStrings(TestProgramFolder()).Get(kCalibrationTab);
    // An empty text would make the comparisons below pass without showing anything.
    ASSERT_GT(english.length, 0u);
    for (int language : {1, 9, -1}) {
        EXPECT_TRUE(strings.SetLanguage(language));
        EXPECT_EQ(strings.Get(kCalibrationTab), english) << language;
    }
    EXPECT_TRUE(strings.SetLanguage(2));
    EXPECT_EQ(strings.Get(kCalibrationTab), L"Kalibrierung");
    EXPECT_EQ(strings.Get(999999), L"");
}

TEST(ResourceStrings, IdsMissingInTheLanguageComeFromEnglish) {
    // A "German" library without any string table: every id falls back to English.
    TempFolder folder(L"tessivo-strings");
    fs::path programFolder = TestProgramFolder();
    fs::copy_file(programFolder / L"Resources_EN.dll", folder.Path() / L"Resources_EN.dll");
    fs::copy_file(programFolder / L"Resources.dll", folder.Path() / L"Resources_DE.dll");
    std::wstring path = folder.Path().wstring() + L"\\";
    {
        // The inner block ends this object before the folder is removed, because Windows does not
        // delete a library that is still loaded.
        ResourceStrings strings(path);
        ASSERT_TRUE(strings.SetLanguage(2));
        EXPECT_EQ(strings.Get(kCalibrationTab), L"Calibration");
    }
}

TEST(LocalizedText, PlaceholdersTakeTheFirstValueGiven) {
    LocalizedText text(L"$0$ and $0$, not $1$");
    // The second value for placeholder 0 is ignored, and $1$, which got none, stays in the text as
    // it is.
    text.SetArg(0, StringW(L"mine")).SetArg(0, StringW(L"other"));
    EXPECT_EQ(text.GetText(), L"mine and mine, not $1$");
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_TRUE(LocalizedText(L"").IsEmpty());
}

TEST(LocalizedText, ResourceTextsWithDifferentValuesDiffer) {
    // All three use the same resource id, so only the value given can tell them apart.
    LocalizedText alice = LocalizedText(kProfileLabel).SetArg(0, StringW(L"Alice"));
    LocalizedText alsoAlice = LocalizedText(kProfileLabel).SetArg(0, StringW(L"Alice"));
    LocalizedText bob = LocalizedText(kProfileLabel).SetArg(0, StringW(L"Bob"));
    EXPECT_TRUE(alice == alsoAlice);
    EXPECT_FALSE(alice == bob);  // a label whose profile changed must be redrawn
    EXPECT_TRUE(LocalizedText(L"same") == LocalizedText(L"same"));
    EXPECT_FALSE(LocalizedText(L"same") == LocalizedText(L"other"));
}

TEST(LocalizedText, ResolvesThroughTheProcessWideStrings) {
    // Sets English explicitly, so that the result does not depend on the machine's language.
    ResourceStrings::Instance()->SetLanguage(1);
    LocalizedText label = LocalizedText(kProfileLabel).SetArg(0, StringW(L"Alice"));
    StringW text = label.GetText();
    EXPECT_NE(wcsstr(text.CStr(), L"Alice"), nullptr);
    EXPECT_EQ(wcsstr(text.CStr(), L"$0$"), nullptr);
    // The strings are shared by the whole process; destroying them keeps the language chosen here
    // from reaching later tests.
    ResourceStrings::DestroyInstance();
}

}  // namespace
