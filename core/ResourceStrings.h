// Texts by string resource id from the language library of the chosen language, with the
// English library as the fallback for ids the language lacks. Lookups are cached until the
// language changes; every caller gets its own copy.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/CriticalSection.h"
#include "core/Singleton.h"
#include "core/StringW.h"
#include "core/UniqueHandle.h"

class ResourceStrings : public Singleton<ResourceStrings> {
public:
    // Libraries are loaded from the program's folder; tests may name another folder.
    ResourceStrings();
    explicit ResourceStrings(std::wstring libraryFolder);

    // Language numbers: 0 from the user interface language, 1 to 8 a library (see .cpp).
    bool SetLanguage(int language);
    StringW Get(unsigned id);

    static int DetectLanguage();
    static int DetectLanguageFor(LANGID uiLanguage);
    // The library file of a language number; null outside 1 to 8.
    static const wchar_t* LibraryName(int language);

private:
    UniqueModule LoadLanguageLibrary(const wchar_t* fileName) const;
    static StringW LoadFrom(HMODULE module, unsigned id);

    std::wstring folder_;
    UniqueModule languageModule_;
    UniqueModule englishModule_;
    CriticalSection cacheLock_;
    std::map<uint32_t, StringW> cache_;
};
