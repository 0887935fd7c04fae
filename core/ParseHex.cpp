/*
 * Turns hexadecimal text into 32-bit numbers, four bits per character: ParseHex accepts whatever
 * it is given, while TryParseHex refuses what it cannot represent exactly.
 */
#include "core/ParseHex.h"

#include "core/StringW.h"

namespace {

// The value of one hexadecimal digit, or -1.
int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

}  // namespace

uint32_t ParseHex(const StringW& text) {
    const wchar_t* chars = text.CStr();
    uint32_t value = 0;
    for (uint32_t i = 0; i < text.length; ++i) {
        int digit = HexDigitValue(chars[i]);
        // "1G2" gives 0x102, as G counts as 0.
        value = value << 4 | static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    return value;
}

std::optional<uint32_t> TryParseHex(const StringW& text) {
    if (text.length == 0)
        return std::nullopt;
    const wchar_t* chars = text.CStr();
    uint32_t value = 0;
    for (uint32_t i = 0; i < text.length; ++i) {
        int digit = HexDigitValue(chars[i]);
        // Checked before the shift, which would push out the top four bits: "100000000" stands at
        // 0x10000000 after eight digits, so the ninth is refused. Leading zeros do not count
        // against the limit.
        if (digit < 0 || value > (UINT32_MAX >> 4))
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}
