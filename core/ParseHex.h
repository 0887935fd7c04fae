// Hexadecimal numbers from outside input (the chunk sizes of HTTP responses).
#pragma once

#include <cstdint>
#include <optional>

#include "core/StringW.h"

// Lenient: every character shifts the value four bits left and adds its digit value, any
// character that is not a hexadecimal digit adds 0, and only the last eight digits count.
uint32_t ParseHex(const StringW& text);

// Strict: the value of a text made only of hexadecimal digits (at least one) that fits 32 bits;
// nothing for an empty text, any other character or a larger value.
std::optional<uint32_t> TryParseHex(const StringW& text);
