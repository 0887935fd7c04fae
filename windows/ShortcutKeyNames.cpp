/*
 * Turns a virtual-key code into the text shown for it, trying zero first, then a table of fixed
 * names, then the ranges for function keys, the numeric pad, letters and digits, and falling back
 * to the bare number.
 */
#include "windows/ShortcutKeyNames.h"

namespace {

constexpr unsigned kNoKeyText = 1167;

struct NamedKey {
    int code;
    const wchar_t* name;
};

constexpr NamedKey kNamedKeys[] = {
    {0x1B, L"escape"}, {0x20, L"space"},     {0x26, L"up"},        {0x28, L"down"},   {0x25, L"left"},
    {0x27, L"right"},  {0x6B, L"num +"},     {0x6D, L"num -"},     {0x6A, L"num *"},  {0x6F, L"num /"},
    {0xBB, L"+"},      {0xBD, L"-"},         {0x24, L"home"},      {0x23, L"end"},    {0x2D, L"insert"},
    {0x2E, L"delete"}, {0x21, L"page up"},   {0x22, L"page down"}, {0x11, L"ctrl"},   {0x10, L"shift"},
    {0x12, L"alt"},    {0x08, L"backspace"}, {0x09, L"tab"},       {0x0D, L"return"}, {0x90, L"numlock"},
};

}  // namespace

LocalizedText ShortcutKeyName(int virtualKey) {
    if (virtualKey == 0)
        return LocalizedText(kNoKeyText);
    for (const NamedKey& key : kNamedKeys)
        if (key.code == virtualKey)
            return LocalizedText(key.name);
    // F1 is 0x70, so taking 0x6F off gives the key's number: 0x74 becomes F5 and 0x7B becomes F12.
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return LocalizedText(StringW(L"F%d", virtualKey - 0x6F));
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return LocalizedText(StringW(L"num %d", virtualKey - 0x60));
    // These codes equal the ASCII characters, so 0x41 prints as A.
    if ((virtualKey >= 0x41 && virtualKey <= 0x5A) || (virtualKey >= 0x30 && virtualKey <= 0x39))
        return LocalizedText(StringW(L"%c", static_cast<wchar_t>(virtualKey)));
    return LocalizedText(StringW(L"%d", virtualKey));
}
