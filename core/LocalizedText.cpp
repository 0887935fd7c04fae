/*
 * Resolves the text anew on each read, from a resource id or a literal, then fills in the
 * placeholders; comparison falls back on that finished text.
 */
#include "core/LocalizedText.h"

#include "core/ResourceStrings.h"

LocalizedText LocalizedText::FromUser(const StringW& literal) {
    LocalizedText text(literal);
    text.fromUser_ = true;
    return text;
}

LocalizedText& LocalizedText::SetArg(int key, const StringW& value) {
    args_.emplace(key, value);
    return *this;
}

StringW LocalizedText::GetText() const {
    StringW text;
    if (resourceId_ != 0) {
        // Without an instance the text stays empty.
        if (ResourceStrings* strings = ResourceStrings::Instance())
            text = strings->Get(resourceId_);
    } else {
        text = literal_;
    }
    // Keys come in ascending order; key 1 looks for "$1$".
    for (const auto& [key, value] : args_)
        text = text.Replace(StringW(L"$%d$", key).CStr(), value.CStr());
    return text;
}

bool LocalizedText::operator==(const LocalizedText& other) const {
    if (resourceId_ != 0 && resourceId_ == other.resourceId_)
        return args_ == other.args_;
    // Different ids, or an id and a literal, can still be equal; fromUser_ plays no part.
    return GetText() == other.GetText();
}
