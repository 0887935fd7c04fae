// A user-visible text: a string resource id (resolved in the current language each time it is
// read) or a literal, with numbered placeholders "$0$", "$1$"... filled in by SetArg. A literal the
// user gave (a profile name) is made with FromUser and keeps that mark through every copy, so that
// what describes the program's use never carries it (services/UsageRecords.h).
#pragma once

#include <cstdint>
#include <map>

#include "core/StringW.h"

class LocalizedText {
public:
    LocalizedText() = default;
    explicit LocalizedText(unsigned resourceId) : resourceId_(resourceId) {}
    LocalizedText(const StringW& literal) : literal_(literal) {}
    LocalizedText(const wchar_t* literal) : literal_(literal) {}
    static LocalizedText FromUser(const StringW& literal);

    // The first value given for a key stays.
    LocalizedText& SetArg(int key, const StringW& value);

    StringW GetText() const;
    operator StringW() const { return GetText(); }
    bool IsEmpty() const { return GetText().length == 0; }

    // Two resource texts are equal when id and placeholder values match (a label whose value
    // changed must be redrawn); otherwise the resolved texts are compared.
    bool operator==(const LocalizedText& other) const;
    bool operator!=(const LocalizedText& other) const { return !(*this == other); }

    unsigned ResourceId() const { return resourceId_; }
    bool IsFromUser() const { return fromUser_; }

private:
    uint32_t resourceId_ = 0;
    StringW literal_;
    std::map<int, StringW> args_;
    bool fromUser_ = false;
};
