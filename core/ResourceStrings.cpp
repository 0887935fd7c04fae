/*
 * Reads string resources from two libraries, the chosen language's first and then the English one,
 * and caches the texts found. Construction loads only the English library, so until SetLanguage is
 * called Get answers from English. SetLanguage and Get hold the same lock, so a lookup cannot meet
 * a library being swapped or a cache half way between languages.
 */
#include "core/ResourceStrings.h"

#include "core/ModuleFiles.h"

namespace {

constexpr const wchar_t* kEnglishLibrary = L"Resources_EN.dll";

}  // namespace

ResourceStrings::ResourceStrings() : ResourceStrings(ProgramFolder()) {}

ResourceStrings::ResourceStrings(std::wstring libraryFolder) : folder_(std::move(libraryFolder)) {
    englishModule_ = LoadLanguageLibrary(kEnglishLibrary);
}

UniqueModule ResourceStrings::LoadLanguageLibrary(const wchar_t* fileName) const {
    // By full path: a library of the same name elsewhere on the search path is never loaded.
    if (folder_.empty())
        return UniqueModule();
    // Folder and file name are joined as they are, so the folder must end in a backslash.
    return UniqueModule(LoadLibraryExW((folder_ + fileName).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

const wchar_t* ResourceStrings::LibraryName(int language) {
    static const wchar_t* const kLibraries[] = {
        nullptr,
        L"Resources_EN.dll",
        L"Resources_DE.dll",
        L"Resources_CHS.dll",
        L"Resources_HE.dll",
        L"Resources_NO.dll",
        L"Resources_FR.dll",
        L"Resources_SW.dll",
        L"Resources_US.dll",
    };
    // The number is the index into the table, whose entry 0 is null because 0 means "detect" and
    // has no library.
    if (language < 1 || language > 8)
        return nullptr;
    return kLibraries[language];
}

bool ResourceStrings::SetLanguage(int language) {
    ScopedLock lock(cacheLock_);
    languageModule_.Reset();
    if (language == 0)
        language = DetectLanguage();
    // Number 1 is left to the English fallback below, which also serves when a language's library
    // fails to load. The English file may then be loaded twice; Windows counts the references, so
    // the two handles are independent.
    if (language >= 2 && language <= 8)
        languageModule_ = LoadLanguageLibrary(LibraryName(language));
    if (!languageModule_)
        languageModule_ = LoadLanguageLibrary(kEnglishLibrary);
    // Texts of the previous language would otherwise still be returned for ids already looked up.
    cache_.clear();
    return static_cast<bool>(languageModule_);
}

StringW ResourceStrings::LoadFrom(HMODULE module, unsigned id) {
    if (!module)
        return StringW();
    const wchar_t* text = nullptr;
    // With a buffer size of 0 LoadStringW copies nothing and points text at the resource itself.
    // That text is not null-terminated, so the returned length must go along with it.
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    StringW result;
    if (length > 0 && text)
        result.Assign(text, static_cast<unsigned>(length));
    return result;
}

StringW ResourceStrings::Get(unsigned id) {
    ScopedLock lock(cacheLock_);
    if (auto cached = cache_.find(id); cached != cache_.end())
        return cached->second;
    StringW text = LoadFrom(languageModule_.Get(), id);
    if (text.length == 0)
        text = LoadFrom(englishModule_.Get(), id);
    // A miss is not cached: an id without text in both libraries is searched for again on each
    // call.
    if (text.length == 0)
        return StringW();
    cache_.emplace(id, text);
    return text;
}

int ResourceStrings::DetectLanguage() {
    return DetectLanguageFor(GetUserDefaultUILanguage());
}

int ResourceStrings::DetectLanguageFor(LANGID uiLanguage) {
    // The low 9 bits are the primary language, the rest the regional variant: 0x0807 (Swiss
    // German) gives 0x07 and so 2, 0x0809 (British English) gives 0x09 and so 1.
    switch (uiLanguage & 0x1FF) {
    case 0x04: return 3;                             // Chinese
    case 0x07: return 2;                             // German
    case 0x09: return uiLanguage == 0x0409 ? 8 : 1;  // US English, else British English
    case 0x0C: return 6;                             // French
    case 0x0D: return 4;                             // Hebrew
    case 0x14: return 5;                             // Norwegian
    case 0x1D: return 7;                             // Swedish
    default: return 1;
    }
}
