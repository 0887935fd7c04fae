// The language libraries beside the program: each loads by full path, holds a text for every id the
// program asks for, and keeps what the callers rely on (placeholders, joined texts, short tray texts,
// non-ASCII text intact).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"
#include "support/ChildProcess.h"

namespace {

const wchar_t* const kLanguageLibraries[] = {
    L"Resources_EN.dll", L"Resources_US.dll", L"Resources_DE.dll", L"Resources_CHS.dll",
    L"Resources_HE.dll", L"Resources_NO.dll", L"Resources_FR.dll", L"Resources_SW.dll",
};

// Every string id the program uses, by where it is shown.
// clang-format off
const unsigned kUsedIds[] = {
    // window titles, program name, crash message
    1001, 1003, 1004, 1005, 1007, 1008,
    // mode bar buttons and their shortcut captions
    1009, 1010, 1011, 1012, 1017,
    // settings window tabs and profiles
    1000, 1026, 1028, 1029, 1030, 1023, 1024, 1025, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141, 1166,
    // calibration page
    1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049,
    1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057,
    // mouse page
    1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1117,
    // shortcuts page and key names
    1068, 1069, 1070, 1142, 1143, 1167,
    // general page, high-performance mode, program update
    1071, 1072, 1073, 1074, 1075, 1076, 1077, 1178, 1179, 1180, 1110, 1111, 1144, 1145, 1183,
    // access page and the access warning
    1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1131, 1132,
    // tracker states
    1088, 1089, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1098, 1099, 1100, 1101, 1102, 1129, 1130,
    // tray menu
    1149, 1150, 1151, 1152, 1153, 1154,
    // about window
    1006, 1160, 1161, 1162, 1163,
    // wizard
    1155, 1164, 1165, 1173, 1177, 1181, 1182,
    // screen-size question, tracking monitor hint
    1174, 1175, 1184,
    // toolkit buttons and the shortcut recorder
    2000, 2001, 2002, 2003,
};
// clang-format on

// Texts into which a caller puts a value with "$0$": profile names (1134, 1138, 1173), the download
// progress (1153) and the copyright year (1163).
const unsigned kIdsWithPlaceholder[] = {1134, 1138, 1153, 1163, 1173};

const unsigned kStateTextIds[] = {1088, 1089, 1091, 1092, 1093, 1094, 1095, 1096,
                                  1097, 1098, 1099, 1100, 1101, 1102, 1129, 1130};
constexpr unsigned kProgramNameId = 1001;

// One language library, loaded the way the program loads it, read the way the program reads it.
class LanguageLibrary {
public:
    explicit LanguageLibrary(const std::wstring& fileName)
        : module_(LoadLibraryW((TestProgramFolder() + fileName).c_str())) {}

    bool IsLoaded() const { return module_.IsValid(); }

    // The text of id through the pointer form of LoadStringW; empty when the library has none.
    std::wstring Text(unsigned id) const {
        const wchar_t* text = nullptr;
        int length = LoadStringW(module_.Get(), id, reinterpret_cast<wchar_t*>(&text), 0);
        return length > 0 && text ? std::wstring(text, length) : std::wstring();
    }

private:
    UniqueModule module_;
};

class LanguageLibraryTest : public testing::TestWithParam<const wchar_t*> {
protected:
    LanguageLibrary library_{GetParam()};
};

std::string LibraryName(const testing::TestParamInfo<const wchar_t*>& info) {
    std::wstring name = info.param;
    name = name.substr(name.find(L'_') + 1);
    name = name.substr(0, name.find(L'.'));
    return std::string(name.begin(), name.end());
}

TEST_P(LanguageLibraryTest, LoadsByFullPathFromTheProgramFolder) {
    EXPECT_TRUE(library_.IsLoaded()) << "error " << GetLastError();
}

TEST_P(LanguageLibraryTest, HasATextForEveryUsedId) {
    ASSERT_TRUE(library_.IsLoaded());
    for (unsigned id : kUsedIds)
        EXPECT_FALSE(library_.Text(id).empty()) << "id " << id;
}

TEST_P(LanguageLibraryTest, KeepsThePlaceholdersCallersFillIn) {
    ASSERT_TRUE(library_.IsLoaded());
    for (unsigned id : kIdsWithPlaceholder)
        EXPECT_NE(library_.Text(id).find(L"$0$"), std::wstring::npos) << "id " << id;
}

// The wizard and the high-performance notice join 1181 straight onto another text.
TEST_P(LanguageLibraryTest, JoinedTextEndsWithALineBreak) {
    ASSERT_TRUE(library_.IsLoaded());
    std::wstring text = library_.Text(1181);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), L'\n');
}

// The tray icon's tooltip is the program name, a line break and the state text in 127 characters, its
// balloon title the program name in 63 and its balloon text the state text in 255; longer texts are cut.
TEST_P(LanguageLibraryTest, TrayTextsFitTheNotificationArea) {
    ASSERT_TRUE(library_.IsLoaded());
    std::wstring programName = library_.Text(kProgramNameId);
    EXPECT_LE(programName.size(), 63u);
    for (unsigned id : kStateTextIds) {
        std::wstring state = library_.Text(id);
        EXPECT_LE(programName.size() + 2 + state.size(), 127u) << "id " << id;
        EXPECT_LE(state.size(), 255u) << "id " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageLibraryTest, testing::ValuesIn(kLanguageLibraries), LibraryName);

struct TranslatedText {
    const wchar_t* library;
    unsigned id;
    const wchar_t* text;
};

// A translated text reaches the program exactly, non-ASCII characters included (the tables are UTF-8).
TEST(LanguageLibraries, TranslatedTextsComeOutExactly) {
    // clang-format off
    const TranslatedText cases[] = {
        {L"Resources_DE.dll", 1006, L"Schließen"},
        {L"Resources_DE.dll", 1005, L"Über Tessivo"},
        {L"Resources_CHS.dll", 1017, L"设置"},
        {L"Resources_CHS.dll", 1173, L"配置文件：$0$"},
        {L"Resources_HE.dll", 2002, L"ביטול"},
        {L"Resources_NO.dll", 1051, L"Bare venstre øye"},
        {L"Resources_FR.dll", 1041, L"Étoile"},
        {L"Resources_SW.dll", 1006, L"Stäng"},
        {L"Resources_US.dll", 1045, L"Point color"},
        {L"Resources_EN.dll", 1045, L"Point colour"},
    };
    // clang-format on
    for (const TranslatedText& c : cases) {
        LanguageLibrary library(c.library);
        ASSERT_TRUE(library.IsLoaded()) << c.library;
        EXPECT_EQ(library.Text(c.id), c.text) << c.library << L" id " << c.id;
    }
}

}  // namespace
