/*
 * Exercises the wide and narrow string classes through their public interface, going from text
 * operations and formatting to conversion, byte handling, growth and the block cache. Results are
 * compared through Text and Bytes, which copy by length, so a NUL inside the text takes part in
 * the comparison. Strings of up to 31 characters stay inside the object, and many inputs are sized
 * to fall on one side of that limit or to cross it. The block cache outlives single strings and
 * therefore single tests, which is why tests that expect a certain capacity or address flush it
 * first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/StringA.h"
#include "core/StringW.h"

namespace {

// Copying by length instead of stopping at the first NUL lets a comparison catch a wrong length as
// well as wrong characters.
std::wstring Text(const StringW& s) {
    return std::wstring(s.CStr(), s.length);
}

std::string Bytes(const StringA& s) {
    return std::string(s.CStr(), s.length);
}

// Each check that a string is well formed: the length is exact and a NUL follows the text.
void ExpectTerminated(const StringW& s) {
    EXPECT_EQ(s.CStr()[s.length], L'\0');
}
void ExpectTerminated(const StringA& s) {
    EXPECT_EQ(s.CStr()[s.length], '\0');
}

// Turns a plain argument list into the va_list that FormatV takes, so a test can format into a
// string that already holds text, even with that text among the arguments.
void FormatInto(StringW& s, const wchar_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    s.FormatV(fmt, args);
    va_end(args);
}

// One row of the table below. The input is a borrowed pointer that must stay valid until the row
// has run, while the expected text is owned by the row.
struct TransformCase {
    const char* name;
    std::function<StringW(const StringW&)> transform;
    const wchar_t* input;
    std::wstring expected;
};

TEST(StringW, TransformationsReturnNewTextAndLeaveTheSourceUnchanged) {
    // Must outlive the table, because the TrimRight row keeps a pointer into it. Its 40
    // characters, and the 37 left after trimming, are both over the inline limit, so this row
    // covers heap strings.
    const std::wstring forty = std::wstring(37, L'a') + L"   ";
    // Some rows worked through: Mid(5, 10) on seven characters has two left and returns "fg".
    // Replacing "aa" in "aaaaa" matches at 0 and 2 and goes on after each match, so the last "a"
    // stays and the result is "bba". TrimLeft stops at a tab, since it removes blanks alone.
    // UrlEncode writes the hex digits of the code unit without padding, so U+20AC becomes "%20ac",
    // and U+00E9 followed by "1" becomes "%e91".
    const TransformCase cases[] = {
        {"Mid within", [](const StringW& s) { return s.Mid(2, 3); }, L"abcdefg", L"cde"},
        {"Mid count clamped", [](const StringW& s) { return s.Mid(5, 10); }, L"abcdefg", L"fg"},
        {"Mid start past end", [](const StringW& s) { return s.Mid(9, 1); }, L"abcdefg", L""},
        {"TrimRight", [](const StringW& s) { return s.TrimRight(); }, forty.c_str(), std::wstring(37, L'a')},
        {"TrimLeft all blanks", [](const StringW& s) { return s.TrimLeft(); }, L"     ", L""},
        {"TrimLeft only blanks", [](const StringW& s) { return s.TrimLeft(); }, L" \tx ", L"\tx "},
        {"Trim both ends", [](const StringW& s) { return s.Trim(); }, L"  a b  ", L"a b"},
        {"Replace both placeholders", [](const StringW& s) { return s.Replace(L"$0$", L"Work"); },
         L"Profile $0$ of $0$.", L"Profile Work of Work."},
        {"Replace without overlap", [](const StringW& s) { return s.Replace(L"aa", L"b"); }, L"aaaaa", L"bba"},
        {"Replace empty find", [](const StringW& s) { return s.Replace(L"", L"x"); }, L"abc", L"abc"},
        {"Replace null with", [](const StringW& s) { return s.Replace(L"-", nullptr); }, L"a-b-c", L"abc"},
        {"Replace longer than text", [](const StringW& s) { return s.Replace(L"abcd", L"x"); }, L"abc", L"abc"},
        {"ToUpper", [](const StringW& s) { return s.ToUpper(); }, L"gaze \u00e9t\u00e9 9;", L"GAZE \u00c9T\u00c9 9;"},
        {"Escape", [](const StringW& s) { return s.Escape(); }, L"a;b\\c;", L"a\\;b\\c\\;"},
        {"Unescape", [](const StringW& s) { return s.Unescape(); }, L"a\\;b\\\\c", L"a;b\\c"},
        {"Unescape trailing backslash", [](const StringW& s) { return s.Unescape(); }, L"ab\\", L"ab"},
        {"EscapeNonPrintable", [](const StringW& s) { return s.EscapeNonPrintable(); }, L"a\tb\u00e9 ~\x7f\x20ac\x1",
         L"ax9bxe9 ~x7fx20acx1"},
        {"UrlEncode", [](const StringW& s) { return s.UrlEncode(); }, L"Tessivo_My Profile;2",
         L"Tessivo_My%20Profile;2"},
        {"UrlEncode punctuation and euro", [](const StringW& s) { return s.UrlEncode(); }, L"-.~\x20ac",
         L"%2d%2e%7e%20ac"},
        // Unpadded on purpose: names stored by earlier installations must stay reachable.
        {"UrlEncode unpadded", [](const StringW& s) { return s.UrlEncode(); }, L"Caf\u00e91", L"Caf%e91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StringW source(c.input);
        const StringW result = c.transform(source);
        EXPECT_EQ(Text(result), c.expected);
        ExpectTerminated(result);
        // The source is read again after the call, so a transformation that edited its own buffer
        // would fail here even with a correct result.
        EXPECT_EQ(Text(source), c.input);
    }
}

TEST(StringW, EscapedProfileNamesSurviveTheRoundTrip) {
    // The names cover no separator, one, several, adjacent ones and no text. For example ";;" is
    // escaped to "\;\;", and unescaping drops each backslash and keeps the character after it.
    for (const wchar_t* name : {L"Work", L"a;b", L";;", L"x;y;z", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_EQ(Text(StringW(name).Escape().Unescape()), name);
    }
}

TEST(StringW, SplitHeadCutsBeforeTheFirstSeparator) {
    struct Case {
        const char* name;
        const wchar_t* buffer;
        const wchar_t* separator;
        const wchar_t* head;
        const wchar_t* rest;
    };
    // The head is returned, the separator is dropped and the buffer keeps what follows. In the
    // first row the second "\r\n" stays in the buffer, so one call takes one line. Without a
    // separator the whole text becomes the head and the buffer ends up empty. An empty separator
    // takes nothing, so a loop that runs until the buffer is empty would not end with one.
    const Case cases[] = {
        {"two lines", L"first line\r\nsecond\r\n", L"\r\n", L"first line", L"second\r\n"},
        {"no separator", L"no line end", L"\r\n", L"no line end", L""},
        {"separator first", L";tail", L";", L"", L"tail"},
        {"empty separator", L"unchanged", L"", L"", L"unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StringW buffer(c.buffer);
        const StringW head = buffer.SplitHead(StringW(c.separator));
        EXPECT_EQ(Text(head), c.head);
        EXPECT_EQ(Text(buffer), c.rest);
        ExpectTerminated(buffer);
    }
}

TEST(StringW, EditsInPlace) {
    StringW s(L"abcdef");
    s.EraseFront(2);
    EXPECT_EQ(Text(s), L"cdef");
    // A count beyond the length is clamped: four characters are left, 100 are asked for, and the
    // string becomes empty but stays terminated.
    s.EraseFront(100);
    EXPECT_EQ(Text(s), L"");
    ExpectTerminated(s);

    s.Assign(L"one");
    s += L' ';
    s += L"two";
    // Appending null adds nothing, whereas assigning null further down empties the string.
    s.Append(nullptr);
    EXPECT_EQ(Text(s), L"one two");
    EXPECT_EQ(Text(s + L"!" + StringW(L"?")), L"one two!?");
    // With a count, the copy ends after three characters although the source goes on.
    s.Assign(L"abcdef", 3);
    EXPECT_EQ(Text(s), L"abc");
    s.Assign(nullptr);
    EXPECT_EQ(s.length, 0u);
}

TEST(StringW, AppendingItsOwnTextAcrossTheInlineLimit) {
    StringW s(std::wstring(20, L'x').c_str());
    s.Append(s.CStr());  // 40 characters: the text moves to the heap while it is being read
    EXPECT_EQ(Text(s), std::wstring(40, L'x'));
    // The source is the last 10 of 40 characters, giving 50. That needs 102 bytes with the NUL and
    // fits the block already held, so the first character written replaces the NUL that ended the
    // source. The source length has to be known before copying starts.
    s.Append(s.CStr() + 30);
    EXPECT_EQ(Text(s), std::wstring(50, L'x'));
    // Here source and destination lie in the same buffer: the last 5 of 50 characters move to its
    // front, so the old text must not be cleared or released before they are read.
    s.Assign(s.CStr() + 45);
    EXPECT_EQ(Text(s), std::wstring(5, L'x'));
}

TEST(StringW, ComparisonsAreByCodeUnit) {
    const StringW empty;
    // An empty string and a null pointer count as equal, so callers can test for "no text" by
    // comparing with nullptr.
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty != nullptr);
    EXPECT_FALSE(StringW(L"a") == nullptr);
    EXPECT_TRUE(StringW(L"Work") == L"Work");
    EXPECT_TRUE(StringW(L"Work") != L"work");
    EXPECT_TRUE(StringW(L"Work") == StringW(L"Work"));

    // wcscmp order: a proper prefix first, code units unsigned (U+00E9 after "z", U+FFFF last).
    const wchar_t* ordered[] = {L"", L"A", L"Ab", L"a", L"z", L"\u00e9", L"\uffff"};
    // Compares neighbours both ways and each string with itself. A std::map key needs such a
    // strict order: if a string were less than itself, lookups would miss existing entries.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(StringW(ordered[i]) < StringW(ordered[i + 1]));
        EXPECT_FALSE(StringW(ordered[i + 1]) < StringW(ordered[i]));
        EXPECT_FALSE(StringW(ordered[i]) < StringW(ordered[i]));
    }

    std::map<StringW, int> byName{{StringW(L"b"), 2}, {StringW(L"a"), 1}};
    // The key is a separate object with the same text, so it has to find the existing entry. The
    // size stays 2 and the value 1 becomes 3.
    byName[StringW(L"a")] = 3;
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName.begin()->second, 3);
}

TEST(StringW, Formatting) {
    EXPECT_EQ(Text(StringW(L"%d;%d;%d;%d", 10, -20, 300, 4000)), L"10;-20;300;4000");
    // "%%" gives one percent sign and "%x" the hex digits, which is the form UrlEncode produces
    // for U+20AC.
    EXPECT_EQ(Text(StringW(L"%%%x", 0x20ac)), L"%20ac");
    EXPECT_EQ(Text(StringW(L"$%d$", 0)), L"$0$");
    // Wide text arguments take "%ls"; a long result goes to the heap.
    const std::wstring longName(100, L'n');
    EXPECT_EQ(Text(StringW(L"[%ls] %ls", L"Tessivo", longName.c_str())), L"[Tessivo] " + longName);
    // The one-argument form is a literal copy.
    EXPECT_EQ(Text(StringW(L"100%d")), L"100%d");
    // The cast gives the null pointer the type const wchar_t*. A null format yields an empty
    // string, even with an argument after it.
    EXPECT_EQ(StringW(static_cast<const wchar_t*>(nullptr), 1).length, 0u);

    StringW kept(L"kept");
    // A format whose result is empty leaves the previous text in place, so FormatV cannot be used
    // to clear a string.
    FormatInto(kept, L"%ls", L"");
    EXPECT_EQ(Text(kept), L"kept");
    // Both arguments point into the string being written. The result must be complete before the
    // old text is overwritten or its buffer given up.
    FormatInto(kept, L"%ls and %ls", kept.CStr(), kept.CStr());
    EXPECT_EQ(Text(kept), L"kept and kept");
}

TEST(StringA, Formatting) {
    EXPECT_EQ(Bytes(StringA("%s %s HTTP/1.1\r\n", "GET", "/x")), "GET /x HTTP/1.1\r\n");
    // "%ls" takes wide text in a narrow format too and converts it on the way.
    EXPECT_EQ(Bytes(StringA("Host: %ls\r\n", L"example.org")), "Host: example.org\r\n");
    EXPECT_EQ(Bytes(StringA("50%")), "50%");
}

TEST(StringConversion, NarrowAndWideRoundTrip) {
    const StringW wide(L"Tessivo_Caf\u00e9");
    const StringA narrow(wide);
    EXPECT_EQ(Text(StringW(narrow)), L"Tessivo_Caf\u00e9");
    // The narrow bytes depend on the system's ANSI code page, so the exact byte is checked just
    // for 1252, where U+00E9 is the single byte 0xE9.
    if (GetACP() == 1252) {
        EXPECT_EQ(Bytes(narrow), "Tessivo_Caf\xe9");
    }

    EXPECT_EQ(StringA(StringW()).length, 0u);
    EXPECT_EQ(StringW(StringA()).length, 0u);

    // The length is authoritative: a NUL inside the text is converted too.
    StringA withNul;
    // The explicit count of 3 is needed, because a copy that looked for the terminator would end
    // after "a".
    withNul.Assign("a\0b", 3);
    EXPECT_EQ(Text(StringW(withNul)), std::wstring(L"a\0b", 3));
    StringW wideWithNul;
    wideWithNul.Assign(L"a\0b", 3);
    EXPECT_EQ(Bytes(StringA(wideWithNul)), std::string("a\0b", 3));
}

TEST(StringA, ByteBufferKeepsNulBytes) {
    StringA buffer;
    // The counts include the embedded NULs: 5 bytes here and 7 in the next call, 12 together.
    buffer.Assign("ab\0cd", 5);
    buffer.Append("\0\r\nrest", 7);
    EXPECT_EQ(buffer.length, 12u);
    const StringA copy(buffer);
    EXPECT_EQ(Bytes(copy), Bytes(buffer));

    // A NUL before the line end does not hide the line end.
    const StringA line = buffer.SplitHead(StringA("\r\n"));
    // The line end is found at offset 6, behind two NULs. The line gets the 6 bytes before it, and
    // the buffer keeps the 4 after it.
    EXPECT_EQ(Bytes(line), std::string("ab\0cd\0", 6));
    EXPECT_EQ(Bytes(buffer), "rest");
    EXPECT_EQ(Bytes(buffer.Mid(0, 2)), "re");
    EXPECT_EQ(Bytes(buffer.Mid(0, 99)), "rest");
    buffer.EraseFront(1);
    EXPECT_EQ(Bytes(buffer), "est");
    ExpectTerminated(buffer);
}

TEST(StringA, ReadingStraightIntoTheStorage) {
    StringA input;
    // The order for filling a string from outside is Reserve, write to Storage, then SetLength.
    // The write alone does not change the length; SetLength makes the bytes part of the string and
    // places the NUL behind them.
    ASSERT_TRUE(input.Reserve(2048));
    ASSERT_GE(input.StorageBytes(), 2048u);
    memcpy(input.Storage(), "message", 7);
    ASSERT_TRUE(input.SetLength(7));
    EXPECT_EQ(Bytes(input), "message");
    ExpectTerminated(input);
    // A length equal to the whole storage leaves no byte for the NUL. The call is refused and the
    // length stays 7.
    EXPECT_FALSE(input.SetLength(input.StorageBytes()));
    EXPECT_EQ(input.length, 7u);
}

TEST(StringA, AppendSleb128) {
    struct Case {
        const char* name;
        std::function<void(StringA&)> append;
        std::string expected;
    };
    // Each byte carries seven bits, lowest first, and its top bit says that more follow. Bit 6 of
    // the last byte is the sign. So 63 fits in 0x3f, but 64 would be 0x40, which reads as -64, and
    // needs 0xc0 0x00. For -65 the low seven bits are 0x3f, giving 0xbf, and the remaining -1
    // gives 0x7f. The largest uint32_t must stay positive, hence five bytes ending in 0x0f instead
    // of the single 0x7f of -1.
    const Case cases[] = {
        {"i32 -1", [](StringA& s) { s.AppendSleb128(int32_t(-1)); }, "\x7f"},
        {"i32 0", [](StringA& s) { s.AppendSleb128(int32_t(0)); }, std::string(1, '\0')},
        {"i32 63", [](StringA& s) { s.AppendSleb128(int32_t(63)); }, "\x3f"},
        {"i32 64", [](StringA& s) { s.AppendSleb128(int32_t(64)); }, std::string("\xc0\x00", 2)},
        {"i32 -64", [](StringA& s) { s.AppendSleb128(int32_t(-64)); }, "\x40"},
        {"i32 -65", [](StringA& s) { s.AppendSleb128(int32_t(-65)); }, "\xbf\x7f"},
        {"i32 min", [](StringA& s) { s.AppendSleb128(int32_t(INT32_MIN)); }, "\x80\x80\x80\x80\x78"},
        {"u32 63", [](StringA& s) { s.AppendSleb128(uint32_t(63)); }, "\x3f"},
        {"u32 64", [](StringA& s) { s.AppendSleb128(uint32_t(64)); }, std::string("\xc0\x00", 2)},
        {"u32 max", [](StringA& s) { s.AppendSleb128(uint32_t(UINT32_MAX)); }, "\xff\xff\xff\xff\x0f"},
        {"i64 min", [](StringA& s) { s.AppendSleb128(int64_t(INT64_MIN)); },
         "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7f"},
        {"i64 max", [](StringA& s) { s.AppendSleb128(int64_t(INT64_MAX)); },
         std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00", 10)},
        {"i64 2^40", [](StringA& s) { s.AppendSleb128(int64_t(1) << 40); }, "\x80\x80\x80\x80\x80\x20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with one byte of text shows that the encoding is added behind what is there and
        // does not replace it.
        StringA record("R");
        c.append(record);
        EXPECT_EQ(Bytes(record), "R" + c.expected);
    }
}

// Growth rules: 31 wide characters (or bytes) inside the object; beyond, a heap block sized to the
// next multiple of the inline size above the bytes needed.
TEST(StringGrowth, LeavesTheInlineBufferAtItsLimit) {
    StringW::FlushBlockCache();  // a cached block may be larger than the rule asks
    StringW wide(std::wstring(31, L'w').c_str());
    // A capacity of 0 means the text is still inside the object.
    EXPECT_EQ(wide.Capacity(), 0u);
    wide += L'!';
    // 32 characters and the NUL take 66 bytes, and the next multiple of 64 is 128.
    EXPECT_EQ(wide.Capacity(), 128u);
    EXPECT_EQ(Text(wide), std::wstring(31, L'w') + L"!");
    ExpectTerminated(wide);
    wide.Append(std::wstring(31, L'w').c_str());  // 63 characters still fit 128 bytes
    EXPECT_EQ(wide.Capacity(), 128u);
    wide += L'!';
    // 64 characters and the NUL take 130 bytes, two more than the block holds, so the next step is
    // 192.
    EXPECT_EQ(wide.Capacity(), 192u);
    EXPECT_EQ(wide.length, 64u);

    StringA::FlushBlockCache();
    StringA narrow(std::string(31, 'n').c_str());
    EXPECT_EQ(narrow.Capacity(), 0u);
    narrow.Append("!");
    // The narrow inline buffer is 32 bytes, so 32 characters and the NUL, 33 bytes, lead to 64.
    EXPECT_EQ(narrow.Capacity(), 64u);
    EXPECT_EQ(Bytes(narrow), std::string(31, 'n') + "!");

    // Blocks never shrink; Clear keeps the buffer.
    wide.Clear();
    EXPECT_EQ(wide.Capacity(), 192u);
    EXPECT_EQ(wide.length, 0u);
    ExpectTerminated(wide);
}

TEST(StringGrowth, RequestsTooLargeToRepresentFailAndChangeNothing) {
    // In 32-bit arithmetic these sizes wrap to a few bytes (0x80000000 wide characters "fit" the
    // inline buffer): the string would then be written far past its block.
    for (unsigned chars : {0x80000000u, 0x80000020u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
        SCOPED_TRACE(chars);
        // How the sizes wrap: 0x80000000 characters times two bytes is 0, 0x80000020 gives 64, and
        // 0xFFFFFFFF becomes 0 once the NUL is added. 0x7FFFFFF0 with its NUL still fits as
        // 0xFFFFFFE2 bytes, but rounding up to a multiple of 64 wraps.
        StringW wide(L"unchanged");
        EXPECT_FALSE(wide.Reserve(chars));
        EXPECT_EQ(Text(wide), L"unchanged");
        EXPECT_EQ(wide.Capacity(), 0u);
    }
    for (unsigned bytes : {0xFFFFFFFFu, 0xFFFFFFF0u}) {
        SCOPED_TRACE(bytes);
        StringA narrow("unchanged");
        EXPECT_FALSE(narrow.Reserve(bytes));
        EXPECT_EQ(Bytes(narrow), "unchanged");
    }
    // A length that would wrap the total is refused before the source is read.
    StringA buffer("12345");
    // 5 plus UINT32_MAX wraps to 4, which would look like a string that fits. The source has just
    // one character, so copying first would read far beyond it.
    buffer.Append("x", UINT32_MAX);
    EXPECT_EQ(Bytes(buffer), "12345");
    StringW text(L"12345");
    text.Append(L"x", 0x80000000u);
    EXPECT_EQ(Text(text), L"12345");
}

TEST(StringGrowth, MovingStealsTheBlock) {
    // 50 characters are on the heap, so a move can hand over the block itself; the unchanged
    // address proves that nothing was copied.
    StringW source(std::wstring(50, L'm').c_str());
    const wchar_t* block = source.CStr();
    StringW moved(std::move(source));
    EXPECT_EQ(moved.CStr(), block);
    EXPECT_EQ(Text(moved), std::wstring(50, L'm'));
    EXPECT_EQ(source.length, 0u);  // NOLINT(bugprone-use-after-move): a moved-from string is empty
    ExpectTerminated(source);

    StringW target(L"short");
    target = std::move(moved);
    EXPECT_EQ(target.CStr(), block);
    StringW inlineSource(L"inline");
    // Inline text lives in the source object and cannot be handed over, so it is copied. The
    // capacity of 0 shows that the target also gave up the heap block it held.
    target = std::move(inlineSource);
    EXPECT_EQ(Text(target), L"inline");
    EXPECT_EQ(target.Capacity(), 0u);

    StringA bytes(std::string(40, 'b').c_str());
    StringA movedBytes(std::move(bytes));
    EXPECT_EQ(Bytes(movedBytes), std::string(40, 'b'));
    EXPECT_EQ(bytes.length, 0u);
}

TEST(StringBlockCache, FreedBlocksAreReused) {
    StringW::FlushBlockCache();
    // Kept as an integer, since the block has been released by the time the addresses are
    // compared.
    uintptr_t freedBlock;
    {
        const StringW first(std::wstring(40, L'a').c_str());
        freedBlock = reinterpret_cast<uintptr_t>(first.CStr());
    }
    // 45 characters need 92 bytes and the earlier 40 needed 82. Both round up to 128, so the
    // cached block fits.
    const StringW second(std::wstring(45, L'b').c_str());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.CStr()), freedBlock);
    EXPECT_EQ(Text(second), std::wstring(45, L'b'));
}

TEST(StringBlockCache, TakesOnlyABlockLargeEnoughAndKeepsAtMostTen) {
    StringA::FlushBlockCache();
    void* block = malloc(256);
    ASSERT_NE(block, nullptr);
    // The cache takes over a malloc block here, and TakeCachedBlock gives it back to the caller,
    // who then has to free it.
    StringA::ReleaseBlock(block, 256);
    EXPECT_EQ(StringA::TakeCachedBlock(512), nullptr);  // too small: put back
    EXPECT_EQ(StringA::TakeCachedBlock(256), block);
    // The block was handed out by the call before, so even a request for one byte finds the cache
    // empty.
    EXPECT_EQ(StringA::TakeCachedBlock(1), nullptr);
    free(block);

    std::vector<void*> blocks;
    for (int i = 0; i < 11; ++i) {
        blocks.push_back(malloc(64));
        StringA::ReleaseBlock(blocks.back(), 64);
    }
    int cached = 0;
    while (void* taken = StringA::TakeCachedBlock(64)) {
        // The search leaves out the eleventh block: it arrived when ten were cached, so it must
        // not come back. Taking a block also removes it, otherwise this loop would not end.
        EXPECT_NE(std::find(blocks.begin(), blocks.begin() + 10, taken), blocks.begin() + 10);
        free(taken);
        ++cached;
    }
    EXPECT_EQ(cached, 10);
}

// Threads create, grow, copy and destroy long strings at once, so blocks pass between them through
// the cache all the time; a block handed out twice shows as another thread's text.
TEST(StringBlockCache, ConcurrentStringsKeepTheirText) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &corrupted] {
            const wchar_t mark = static_cast<wchar_t>(L'A' + t);
            for (int round = 0; round < kRounds; ++round) {
                // Gives 32 to 331 characters, above the inline limit in each round, so these
                // strings use heap blocks of changing sizes. The thread number shifts the
                // sequence, so threads ask for different sizes in the same round.
                const unsigned size = 32 + (round * 37 + t * 11) % 300;
                const std::wstring expected(size, mark);
                StringW text(expected.c_str());
                StringW copy(text);
                copy += text;
                StringA bytes(text);
                // The text is one repeated letter per thread, so a foreign letter or a wrong
                // length shows up in one of the three comparisons. A mismatch is counted here and
                // reported once, after the joins.
                if (Text(text) != expected || Text(copy) != expected + expected ||
                    Bytes(bytes) != std::string(size, static_cast<char>(mark)))
                    ++corrupted;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
}

}  // namespace
