/*
 * Fixes the exact results of rounding, vectors, rectangles, colours, times, hex text, process
 * lookup and folder paths. Many of the tests walk a table of inputs and expected results with
 * EXPECT, so one failing row does not hide the rows after it. ASSERT guards steps that the rest of
 * a test cannot do without, such as starting a child process. The value tests share no state. The
 * process tests look at all processes of the machine by name, and the temp folder test changes an
 * environment variable of the whole test process, so these depend on what else runs at the same
 * time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/Color.h"
#include "core/ParseHex.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "core/Rect.h"
#include "core/Rounding.h"
#include "core/Time.h"
#include "core/Vector.h"
#include "support/ChildProcess.h"

namespace {

// NaN compares unequal even to itself, so the vector tests ask HasNaN or the vector's own !=
// instead of comparing components.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A plain cast would cut 2.5 to 2, and rounding half to even would also give 2; the table wants 3,
// and -3 for -2.5. The limits are tested from inside the int range: -2147483648.4 still rounds to
// INT_MIN, while 1e12 has no int and gives 0.
TEST(Rounding, RoundToIntRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {2.5, 3},   {-2.5, -3}, {-2.4, -2},         {0.49999, 0},       {0.5, 1},       {-0.5, -1},
        {1.4999, 1}, {0.0, 0},  {-0.0, 0},          {2147483647.0, INT_MAX}, {-2147483648.4, INT_MIN},
        // No meaningful value exists for these; they must not be undefined behaviour.
        {kNaN, 0},  {INFINITY, 0}, {-INFINITY, 0}, {1e12, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
}

// The switch points lie a quarter of the span from each end. For 10 to 20 the middle is 15 and the
// switch points are 12.5 and 17.5, so 12 goes to 10, 13 to 15 and 18 to 20. A value exactly on a
// switch point goes to the higher target: 25 gives 50, 75 gives 100, and -75 in -100 to 0 gives
// -50. Values outside are first held to the range. With hi below lo, as in 4 to 1, the result is
// lo.
TEST(Rounding, ClampAndSnapGoesToTheNearestOfEndsAndMiddle) {
    struct Case {
        int value, lo, hi, expected;
    };
    // clang-format off
    const Case cases[] = {
        {24, 0, 100, 0},   {25, 0, 100, 50},  {74, 0, 100, 50},   {75, 0, 100, 100},
        {-5, 0, 100, 0},   {200, 0, 100, 100}, {50, 0, 100, 50},
        {12, 10, 20, 10},  {13, 10, 20, 15},  {18, 10, 20, 20},
        // An odd span puts the middle between two pixels; it rounds half away from zero.
        {1, 0, 5, 0},      {2, 0, 5, 3},      {4, 0, 5, 5},
        {-75, -100, 0, -50}, {-76, -100, 0, -100},
        // Nothing to snap between (the quarter points of a box under 4 pixels wide): lo, no division by zero.
        {5, 0, 0, 0},      {-3, 0, 0, 0},     {7, 2, 2, 2},       {9, 4, 1, 4},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ClampAndSnap(c.value, c.lo, c.hi), c.expected) << c.value << " in [" << c.lo << ", " << c.hi << "]";
}

TEST(Vectors, IntegerVectorsRoundEveryDoubleOperation) {
    struct Case {
        Vector2<int> actual;
        Vector2<int> expected;
    };
    // The compound operators change their object, so these three are worked out before the table.
    // 5 * 0.5 and 5 / 2.0 are both 2.5 and round to 3, and -2.5 rounds to -3, where integer
    // division would give 2 and -2. 7 / 3.0 is 2.33 and rounds to 2.
    Vector2<int> scaled(5, -5);
    scaled *= 0.5;
    Vector2<int> divided(5, -5);
    divided /= 2.0;
    Vector2<int> shrunk(7, 7);
    shrunk /= 3.0;
    const Case cases[] = {
        {Vector2<int>(2.5, -0.5), {3, -1}},
        {Vector2<int>(Vector2<double>(-1.5, 1.49)), {-2, 1}},
        {Vector2<double>(0.5, -0.5).Round(), {1, -1}},
        {Vector2<int>(3, -3) * 0.5, {2, -2}},
        {scaled, {3, -3}},
        {divided, {3, -3}},
        {shrunk, {2, 2}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].actual.x, cases[i].expected.x) << "case " << i;
        EXPECT_EQ(cases[i].actual.y, cases[i].expected.y) << "case " << i;
    }
    // Only y differs here, so a comparison that stopped after x would fail.
    EXPECT_TRUE(Vector2<int>(1, 2) != Vector2<int>(1, 3));
    EXPECT_FALSE(Vector2<int>(1, 2) != Vector2<int>(1, 2));
}

// The inputs are fractions that binary holds exactly, such as 1.5 / 4 = 0.375, and the two
// components have different signs and sizes, so a mix-up of x and y shows.
TEST(Vectors, DoubleVectorArithmeticIsComponentWise) {
    Vector2<double> sum = Vector2<double>(1.5, -2.0) + Vector2<double>(0.25, 4.0);
    Vector2<double> product = Vector2<double>(1.5, -2.0) * 2.0;
    Vector2<double> quotient = Vector2<double>(1.5, -2.0) / 4.0;
    EXPECT_DOUBLE_EQ(sum.x, 1.75);
    EXPECT_DOUBLE_EQ(sum.y, 2.0);
    EXPECT_DOUBLE_EQ(product.x, 3.0);
    EXPECT_DOUBLE_EQ(product.y, -4.0);
    EXPECT_DOUBLE_EQ(quotient.x, 0.375);
    EXPECT_DOUBLE_EQ(quotient.y, -0.5);
}

TEST(Vectors, NaNMeansNoValue) {
    struct Case {
        Vector2<double> a, b;
        bool different;
    };
    // clang-format off
    const Case cases[] = {
        {{kNaN, kNaN}, {kNaN, kNaN}, false},  // two "no value" points are the same
        {{1.0, 2.0}, {1.0, 2.0}, false},
        {{1.0, 2.0}, {1.0, 2.5}, true},
        {{kNaN, 2.0}, {1.0, 2.0}, true},      // x missing on one side only
        {{1.0, 2.0}, {1.0, kNaN}, true},      // y missing on one side only
        {{kNaN, 2.0}, {kNaN, 2.0}, true},     // half a point equals nothing
        {{kNaN, kNaN}, {1.0, 2.0}, true},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Both orders are checked because a comparison that looks for NaN on its left side alone
        // would pass one way and fail the other.
        EXPECT_EQ(cases[i].a != cases[i].b, cases[i].different) << "case " << i;
        EXPECT_EQ(cases[i].b != cases[i].a, cases[i].different) << "case " << i << " reversed";
    }

    struct ValidityCase {
        Vector2<double> point;
        bool hasNaN;
    };
    // A single NaN component is enough to make a point invalid; IsValid is the exact opposite of
    // HasNaN.
    for (const ValidityCase& c : {ValidityCase{{0.0, 0.0}, false}, ValidityCase{{kNaN, 0.0}, true},
                                  ValidityCase{{0.0, kNaN}, true}, ValidityCase{{kNaN, kNaN}, true}}) {
        EXPECT_EQ(c.point.HasNaN(), c.hasNaN);
        EXPECT_EQ(c.point.IsValid(), !c.hasNaN);
    }

    struct Vector3Case {
        Vector3<double> position;
        bool hasNaN, allNaN;
    };
    // HasNaN is true from the first missing component on, IsAllNaN only when all three are
    // missing. The two middle rows tell them apart, with the gap once in x and once in z.
    const Vector3Case positions[] = {
        {{1.0, 2.0, 3.0}, false, false},
        {{kNaN, 2.0, 3.0}, true, false},
        {{1.0, 2.0, kNaN}, true, false},
        {{kNaN, kNaN, kNaN}, true, true},
    };
    for (size_t i = 0; i < std::size(positions); ++i) {
        EXPECT_EQ(positions[i].position.HasNaN(), positions[i].hasNaN) << "case " << i;
        EXPECT_EQ(positions[i].position.IsValid(), !positions[i].hasNaN) << "case " << i;
        EXPECT_EQ(positions[i].position.IsAllNaN(), positions[i].allNaN) << "case " << i;
    }
}

// The constructor takes right before bottom, but memory holds bottom before right. Built from 1,
// 2, 3, 4, the four words therefore read 1, 2, 4, 3. Code that copies the raw bytes depends on
// this order.
TEST(Rects, FieldsAreStoredLeftTopBottomRight) {
    Rect<int> r(1.0, 2.0, 3.0, 4.0);  // left, top, right, bottom
    int32_t words[4];
    std::memcpy(words, &r, sizeof(words));
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[2], 4);
    EXPECT_EQ(words[3], 3);

    Rect<double> d(0.5, -0.5, 10.49, 20.5);
    double values[4];
    std::memcpy(values, &d, sizeof(values));
    EXPECT_EQ(values[2], 20.5);
    EXPECT_EQ(values[3], 10.49);
    // Converting to whole numbers rounds each edge by itself, half away from zero: 0.5 to 1, -0.5
    // to -1, 10.49 to 10 and 20.5 to 21.
    EXPECT_EQ(Rect<int>(d), Rect<int>(1.0, -1.0, 10.0, 21.0));
}

// All four edges belong to the rectangle, so 10 to 30 holds 21 columns, not 20. The outside points
// each miss by one pixel on a single side.
TEST(Rects, ContainsIncludesRightAndBottom) {
    Rect<int> r(10.0, 20.0, 30.0, 40.0);
    struct Case {
        Vector2<int> point;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true}, {{30, 40}, true},  {{30, 20}, true},  {{10, 40}, true},  {{20, 30}, true},
        {{9, 20}, false}, {{31, 40}, false}, {{30, 41}, false}, {{10, 19}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
}

// Four different margins make a swapped edge visible: 10 - 1, 20 - 2, 30 + 3 and 40 + 4.
TEST(Rects, GrowMovesEachEdgeOutwardsByItsMargin) {
    Rect<int> r(10.0, 20.0, 30.0, 40.0);
    Rect<int> margins(1.0, 2.0, 3.0, 4.0);  // left 1, top 2, right 3, bottom 4
    EXPECT_EQ(r.Grow(margins), Rect<int>(9.0, 18.0, 33.0, 44.0));
}

// Red is the first byte in memory and so, on a little-endian machine, the lowest byte of the word:
// 0x11, 0x22, 0x33, 0x44 reads as 0x44332211.
TEST(Colors, BytesAreRedGreenBlueAlphaInMemory) {
    Color32i c(0x11, 0x22, 0x33, 0x44);
    uint32_t word;
    std::memcpy(&word, &c, sizeof(word));
    EXPECT_EQ(word, 0x44332211u);
    EXPECT_EQ(c.ToWord(), 0x44332211u);
    EXPECT_EQ(Color32i::FromWord(0xFF808080u), Color32i(0x80, 0x80, 0x80, 0xFF));
    EXPECT_EQ(Color32i::FromWord(0xFFFFFF00u), Color32i(0x00, 0xFF, 0xFF));  // alpha defaults to 255
}

TEST(Colors, BlendWeighsTheFirstColour) {
    const Color32i a(255, 100, 0, 255);
    const Color32i b(0, 200, 255, 0);
    struct Case {
        uint8_t weight;
        Color32i expected;
    };
    // The middle rows fit (a * w + b * (256 - w)) / 256 with the fraction dropped. Green at weight
    // 1 is (100 + 200 * 255) / 256 = 199.6, so 199; red at weight 128 is 127.5, so 127. Weight 255
    // must still give a exactly, where that sum would turn a red of 255 into 254.
    const Case cases[] = {
        {255, a}, {0, b}, {128, {127, 150, 127, 127}}, {1, {0, 199, 254, 0}}, {254, {253, 100, 1, 253}},
    };
    for (const Case& c : cases) {
        Color32i blended = Color32i::Blend(a, b, c.weight);
        EXPECT_EQ(blended, c.expected) << "weight " << int(c.weight) << ": " << int(blended.r) << "," << int(blended.g)
                                       << "," << int(blended.b) << "," << int(blended.a);
    }
}

TEST(Times, ConversionsCountMicrosecondsSince1601) {
    FILETIME fileTime{};
    fileTime.dwHighDateTime = 0x01D17468;  // any value with both halves set
    fileTime.dwLowDateTime = 0x89ABCDEF;
    // A FILETIME counts steps of 100 nanoseconds, ten to a microsecond. The expected count is put
    // together from the two halves here, so a conversion that swaps or loses one of them fails.
    uint64_t ticks = uint64_t(0x01D17468) << 32 | 0x89ABCDEF;
    EXPECT_EQ(Time::FromFileTime(fileTime).microseconds, ticks / 10);

    // The third SYSTEMTIME field is the day of the week and the fourth the day of the month: this
    // is Thursday, 1 January 1970, which lies 11644473600 seconds after the start of 1601.
    SYSTEMTIME unixEpoch{1970, 1, 4, 1, 0, 0, 0, 0};
    EXPECT_EQ(Time::FromSystemTime(unixEpoch).microseconds, 11644473600ull * 1000000);
    SYSTEMTIME oneMillisecond{1601, 1, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(Time::FromSystemTime(oneMillisecond).microseconds, 1000u);
    // Month 13 makes the conversion fail, and a failed conversion gives time 0.
    SYSTEMTIME invalid{2016, 13, 0, 2, 9, 5, 3, 0};
    EXPECT_EQ(Time::FromSystemTime(invalid).microseconds, 0u);

    // The clock is read before and after Now, which must lie between the two. Equal values are
    // allowed, since the system clock moves in steps longer than these calls take.
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    Time now = Time::Now();
    GetSystemTimeAsFileTime(&after);
    EXPECT_GE(now, Time::FromFileTime(before));
    EXPECT_LE(now, Time::FromFileTime(after));
}

// Truncating toward zero keeps both directions alike: 1.9 seconds is 1 and -1.9 seconds is -1,
// where rounding down would give -2.
TEST(Times, DifferencesTruncateTowardZero) {
    const Time start(5'000'000'000);
    struct Case {
        int64_t deltaMicroseconds;
        int64_t seconds, milliseconds;
    };
    const Case cases[] = {
        {1'900'000, 1, 1900}, {-1'900'000, -1, -1900}, {999, 0, 0}, {-999, 0, 0},
        {1'000, 0, 1},        {-1'000, 0, -1},         {0, 0, 0},   {3'600'000'000, 3600, 3'600'000},
    };
    for (const Case& c : cases) {
        // The start is 5000 seconds, far more than the largest negative step of 1.9 seconds, so
        // the unsigned sum does not drop below zero.
        Time later(start.microseconds + c.deltaMicroseconds);
        EXPECT_EQ(later.SecondsSince(start), c.seconds) << c.deltaMicroseconds;
        EXPECT_EQ(later.MillisecondsSince(start), c.milliseconds) << c.deltaMicroseconds;
    }
}

// One hour is 3'600'000'000 microseconds, already above INT_MAX, so the product with 1000 must be
// formed in 64 bits. A negative step has to keep its sign on the way to the unsigned count.
TEST(Times, AddingMillisecondsAndComparingAreExact) {
    const Time start(5'000'000'000);
    EXPECT_EQ((start + 3'600'000).microseconds, start.microseconds + 3'600'000'000ull);  // one hour
    EXPECT_EQ((start + -1500).microseconds, start.microseconds - 1'500'000);
    EXPECT_EQ((start + INT_MAX).microseconds, start.microseconds + uint64_t(INT_MAX) * 1000);  // no 32-bit overflow
    EXPECT_TRUE(start + 1 > start);
    EXPECT_FALSE(start > start + 1);
    // Unsigned: the top bit is a later time, not a negative one.
    EXPECT_TRUE(Time(0x8000000000000000ull) > Time(1));
}

// A character that is no hex digit counts as the digit 0 instead of ending the number: "1g" reads
// as 0x10, which is 16. A ninth digit pushes the first one out.
TEST(Hex, ParseHexKeepsItsLenientReading) {
    struct Case {
        const wchar_t* text;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {L"1a", 26},        {L"1g", 16},           {L"FF", 255},         {L"", 0},
        {L"0", 0},          {L"ffffffff", UINT32_MAX}, {L"DeadBeef", 0xDEADBEEF},
        {L"123456789", 0x23456789},  // only the last eight digits count
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ParseHex(StringW(c.text)), c.expected) << "'" << c.text << "'";
}

// The strict counterpart of ParseHex: one wrong character, a space, a sign or a 0x prefix refuses
// the whole text. Size is judged by value and not by digit count, so ten digits with leading zeros
// pass and 100000000, one above UINT32_MAX, does not. An empty optional keeps a refusal apart from
// a real 0.
TEST(Hex, TryParseHexRejectsBadAndTooLargeInput) {
    struct Case {
        const wchar_t* text;
        std::optional<uint32_t> expected;
    };
    // clang-format off
    const Case cases[] = {
        {L"1a", 26u},           {L"FF", 255u},      {L"0", 0u},          {L"ffffffff", UINT32_MAX},
        {L"00000000ff", 255u},  // leading zeros do not make a value too large
        {L"", std::nullopt},    {L"1g", std::nullopt},   {L" 1a", std::nullopt}, {L"1a ", std::nullopt},
        {L"-1", std::nullopt},  {L"0x1a", std::nullopt}, {L"1a;name=value", std::nullopt},
        {L"100000000", std::nullopt}, {L"fffffffff", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TryParseHex(StringW(c.text)), c.expected) << "'" << c.text << "'";
}

TEST(Processes, FindsAChildByNameInAnyCaseAndEndsIt) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(L"process_lookup_target.exe"));

    UniqueKernelHandle found;
    // The search goes by name alone, so another running process with this name could be found
    // instead of the child. Tests that start the same program have to end it.
    EXPECT_EQ(FindProcessByName(L"PROCESS_Lookup_Target.EXE", found.Put()), child.ProcessId());
    ASSERT_TRUE(found);
    EXPECT_EQ(GetProcessId(found.Get()), child.ProcessId());
    EXPECT_EQ(FindProcessByName(L"process_lookup_target.exe", nullptr), child.ProcessId());

    TerminateProcessById(child.ProcessId());
    EXPECT_EQ(child.Wait(10000), 0);
    // The handle in found is still open here; an ended process must not be found just because
    // somebody holds a handle to it.
    EXPECT_EQ(FindProcessByName(L"process_lookup_target.exe", nullptr), 0u);
}

TEST(Processes, UnknownNamesAndIdsFindAndEndNothing) {
    // Starts as a made-up non-null value, so the check below proves that a failed search clears
    // the caller's handle.
    HANDLE found = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(FindProcessByName(L"no-such-program.exe", &found), 0u);
    EXPECT_EQ(found, nullptr);
    // A part of a name is not the name.
    EXPECT_EQ(FindProcessByName(L"core_tests", nullptr), 0u);
    // Holds only while the test program is named core_tests.exe and a single copy of it is
    // running.
    EXPECT_EQ(FindProcessByName(L"core_tests.exe", nullptr), GetCurrentProcessId());
    // No result to compare: the test passes if ending ids that name no ordinary process neither
    // crashes nor stops the test program.
    TerminateProcessById(0);
    TerminateProcessById(0xFFFFFFF0u);
}

// Sets an environment variable of this process for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[32768];
        DWORD length = GetEnvironmentVariableW(name, old, std::size(old));
        // On success the length excludes the terminator; if the buffer is too small, it is the
        // size needed. 0 stands for no value, so only lengths strictly between count as read.
        hadValue_ = length > 0 && length < std::size(old);
        if (hadValue_)
            old_.assign(old, length);
        // Comes after the old value is saved, which it overwrites.
        SetEnvironmentVariableW(name, value.c_str());
    }
    // A null value deletes the variable, which restores the state of one that was not set before.
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, hadValue_ ? old_.c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const wchar_t* name_;
    bool hadValue_ = false;
    std::wstring old_;
};

TEST(Paths, TempFolderEndsWithBackslashAndFitsMaxPath) {
    {
        ScopedEnvironment tmp(L"TMP", L"C:\\some\\folder");
        EXPECT_EQ(GetTempFolderPath(), L"C:\\some\\folder\\");
    }
    {
        // 3 + 260 characters are more than MAX_PATH allows. The answer is then an empty string and
        // not a shortened folder.
        std::wstring tooLong = L"C:\\" + std::wstring(MAX_PATH, L'a');
        ScopedEnvironment tmp(L"TMP", tooLong);
        EXPECT_EQ(GetTempFolderPath(), L"");
    }
    // Both scopes have ended, so this reads the machine's own setting. The length is checked first
    // because the index below is length - 1.
    StringW current = GetTempFolderPath();
    ASSERT_GT(current.length, 0u);
    EXPECT_EQ(current.CStr()[current.length - 1], L'\\');
}

TEST(Paths, KnownFolders) {
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    StringW path = GetKnownFolderPath(FOLDERID_Windows);
    // The two system calls may spell the same folder with different letter case, so case is
    // ignored.
    EXPECT_EQ(_wcsicmp(path.CStr(), windows), 0) << path.CStr();

    const KNOWNFOLDERID unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(GetKnownFolderPath(unknown), L"");
}

}  // namespace
