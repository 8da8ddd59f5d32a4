/*
 * Checks the wide ATL string CStringW: building it from 8-bit text, formatting, direct buffer
 * access, comparison, concatenation and searching. Most checks are table-driven: a row struct
 * feeds a parameterized test, whose one body runs for each row of the instantiation below it.
 * Where an operation differs from row to row, the row holds a function that the test body calls,
 * so the string work happens inside the running test. The conversion from 8-bit text depends on
 * the locale of the calling thread, so its fixture saves that locale and restores it; the other
 * tests work on local strings alone.
 */
#include <atlstr.h>

#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// --- Construction from 8-bit text ------------------------------------------------------------

struct NarrowCase
{
    // Also becomes the end of the test name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    LCID threadLocale;
    const char* text;
    const wchar_t* expected;
};

// Runs with the given thread locale and puts the thread's own back afterwards.
class NarrowConstruction : public ::testing::TestWithParam<NarrowCase>
{
protected:
    // Must run before the body changes the locale. TearDown runs even when an ASSERT ends the body
    // early, so the locale does not leak into later tests on this thread.
    void SetUp() override { m_saved = ::GetThreadLocale(); }
    void TearDown() override { ::SetThreadLocale(m_saved); }

private:
    LCID m_saved = 0;
};

TEST_P(NarrowConstruction, ConvertsWithTheThreadsAnsiCodePage)
{
    const NarrowCase& c = GetParam();
    // An ASSERT, since without the requested locale the byte would be converted with some other
    // code page and the comparisons would say nothing.
    ASSERT_TRUE(::SetThreadLocale(c.threadLocale));
    EXPECT_EQ(CStringW(c.text), CStringW(c.expected));
    // Starts with other content, so the assignment must replace it; in the Null and Empty rows
    // that leaves an empty string.
    CStringW assigned(L"old");
    assigned = c.text;
    EXPECT_EQ(assigned, CStringW(c.expected));
}

const LCID kEnglishUs = MAKELCID(0x0409, SORT_DEFAULT); // code page 1252
const LCID kRussian = MAKELCID(0x0419, SORT_DEFAULT);   // code page 1251
const LCID kGreek = MAKELCID(0x0408, SORT_DEFAULT);     // code page 1253

// The last three rows feed the same byte, 0xE9, through three code pages and get three different
// letters. It stands at the end of the literal because a hex escape swallows any hex digit that
// follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowConstruction,
    ::testing::Values(NarrowCase{"Ascii", kEnglishUs, "Output0", L"Output0"},
                      NarrowCase{"Null", kEnglishUs, nullptr, L""},
                      NarrowCase{"Empty", kEnglishUs, "", L""},
                      NarrowCase{"WesternByte", kEnglishUs, "caf\xE9", L"caf\u00E9"},
                      NarrowCase{"CyrillicByte", kRussian, "caf\xE9", L"caf\u0439"},
                      NarrowCase{"GreekByte", kGreek, "caf\xE9", L"caf\u03B9"}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

// --- Formatting -------------------------------------------------------------------------------

CStringW Formatted(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Old content that must be gone afterwards, also when the formatted result is empty.
    CStringW text(L"previous content");
    text.FormatV(format, args);
    va_end(args);
    return text;
}

struct FormatCase
{
    const char* name;
    // A plain function pointer; the lambdas in the table capture nothing, so they convert to it.
    CStringW (*format)();
    const wchar_t* expected;
};

class CStringWFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CStringWFormat, WritesTheRuntimesWideConversions)
{
    EXPECT_EQ(GetParam().format(), CStringW(GetParam().expected));
}

// In a wide format string of this runtime %s takes wide text and %S narrow text. Swapping them
// would make the formatter read the argument with the wrong character size.
INSTANTIATE_TEST_SUITE_P(
    Cases, CStringWFormat,
    ::testing::Values(
        FormatCase{"WideText", [] { CStringW s; s.Format(L"<%s>", L"wide"); return s; }, L"<wide>"},
        FormatCase{"NarrowText", [] { CStringW s; s.Format(L"<%S>", "narrow"); return s; }, L"<narrow>"},
        FormatCase{"Numbers", [] { CStringW s; s.Format(L"%d %u %08X %.2f", -7, 7u, 0xBEEFu, 1.5); return s; },
                   L"-7 7 0000BEEF 1.50"},
        FormatCase{"ReplacesTheContent", [] { return Formatted(L"%s", L"new"); }, L"new"},
        FormatCase{"EmptyResultReplacesTheContent", [] { return Formatted(L"%s", L""); }, L""},
        FormatCase{"AppendFormat", [] { CStringW s(L"Input"); s.AppendFormat(L"%d", 3); return s; }, L"Input3"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(CStringWFormat, LongResultHasTheCountedLength)
{
    CStringW s;
    // %0300d pads the 1 with 299 zeros to 300 characters; the bar and "end" add 4, which makes
    // 304.
    s.Format(L"%0300d|%s", 1, L"end");
    EXPECT_EQ(s.GetLength(), 304);
    // Position 298 holds the last zero and 299 the digit 1, so the tail reads "01|end" and shows
    // that the end of a long result is not cut off.
    EXPECT_EQ(CStringW(s.GetString() + 298), CStringW(L"01|end"));
}

// --- Buffer access ----------------------------------------------------------------------------

TEST(CStringWBuffer, ReleaseBufferTakesTheLengthUpToTheFirstZero)
{
    CStringW s;
    wchar_t* buffer = s.GetBuffer(16);
    std::wcscpy(buffer, L"written");
    // Writing through the pointer does not change the stored length. This call measures the text
    // up to its terminator and sets the length to 7; the 16 characters asked for were only room.
    s.ReleaseBuffer();
    EXPECT_EQ(s, CStringW(L"written"));
    EXPECT_EQ(s.GetLength(), 7);
}

TEST(CStringWBuffer, ReleaseBufferWithALengthCutsThere)
{
    CStringW s;
    // Copies eight characters without a terminator, so the length has to be passed to
    // ReleaseBuffer, which then ends the string after the third.
    std::wmemcpy(s.GetBuffer(8), L"abcdefgh", 8);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, CStringW(L"abc"));
}

TEST(CStringWBuffer, ASmallerRequestKeepsTheContent)
{
    CStringW s(L"content");
    // Asks for 2 characters while 7 are stored: the size is a minimum, so the text is neither cut
    // nor lost.
    wchar_t* buffer = s.GetBuffer(2);
    EXPECT_EQ(std::wstring(buffer), L"content");
    s.ReleaseBuffer();
    EXPECT_EQ(s, CStringW(L"content"));
}

TEST(CStringWBuffer, AnImpossibleSizeThrowsOutOfMemory)
{
    CStringW s;
    try {
        // The largest int, far beyond what can be allocated. The failure arrives as a
        // CAtlException that converts to its HRESULT, not as std::bad_alloc.
        s.GetBuffer(0x7FFFFFFF);
        FAIL() << "nothing thrown";
    } catch (CAtlException& e) {
        EXPECT_EQ(static_cast<HRESULT>(e), E_OUTOFMEMORY);
    }
}

// --- Comparison -------------------------------------------------------------------------------

struct CompareCase
{
    const wchar_t* left;
    const wchar_t* right;
    // The expected order of left against right: -1, 0 or 1.
    int sign;
};

int Sign(int value)
{
    // Reduces a comparison result to its sign, since only the sign has a meaning: 5 gives 1 - 0 =
    // 1 and -5 gives 0 - 1 = -1.
    return (value > 0) - (value < 0);
}

class CStringWCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CStringWCompare, OrdersByCharacterValue)
{
    const CompareCase& c = GetParam();
    const CStringW left(c.left);
    // The right side goes in as a raw pointer, which is null in two rows; a null text must compare
    // like an empty one.
    EXPECT_EQ(Sign(left.Compare(c.right)), c.sign);
    EXPECT_EQ(left == CStringW(c.right), c.sign == 0);
    EXPECT_EQ(left != c.right, c.sign != 0);
    // Puts the raw text on the left, which selects a different operator overload from the line
    // before.
    EXPECT_EQ(c.right == left, c.sign == 0);
    EXPECT_EQ(left < CStringW(c.right), c.sign < 0);
}

// "ABC" sorts before "abc" because A is 0x41 and a is 0x61, so case counts. A string that is a
// prefix of the other, such as "ab" of "abc", is the smaller one.
INSTANTIATE_TEST_SUITE_P(Cases, CStringWCompare,
                         ::testing::Values(CompareCase{L"abc", L"abc", 0}, CompareCase{L"abc", L"abd", -1},
                                           CompareCase{L"abd", L"abc", 1}, CompareCase{L"ab", L"abc", -1},
                                           CompareCase{L"ABC", L"abc", -1}, CompareCase{L"", L"", 0},
                                           CompareCase{L"a", L"", 1}, CompareCase{L"", nullptr, 0},
                                           CompareCase{L"a", nullptr, 1}));

// --- Concatenation ----------------------------------------------------------------------------

struct ConcatCase
{
    const char* name;
    CStringW (*join)();
    const wchar_t* expected;
};

class CStringWConcatenation : public ::testing::TestWithParam<ConcatCase> {};

TEST_P(CStringWConcatenation, JoinsInOrder)
{
    EXPECT_EQ(GetParam().join(), CStringW(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CStringWConcatenation,
    ::testing::Values(
        ConcatCase{"StringPlusString", [] { return CStringW(L"ab") + CStringW(L"cd"); }, L"abcd"},
        ConcatCase{"StringPlusText", [] { return CStringW(L"ab") + L"cd"; }, L"abcd"},
        ConcatCase{"TextPlusString", [] { return L"ab" + CStringW(L"cd"); }, L"abcd"},
        ConcatCase{"StringPlusCharacter", [] { return CStringW(L"ab") + L'c'; }, L"abc"},
        ConcatCase{"AppendEverything",
                   [] {
                       CStringW s(L"a");
                       s += CStringW(L"b");
                       s += L"c";
                       s += L'd';
                       // Appending a null text adds nothing. The cast is needed to choose the text
                       // overload among the possible ones.
                       s += static_cast<const wchar_t*>(nullptr);
                       return s;
                   },
                   L"abcd"},
        ConcatCase{"AppendToItself",
                   [] {
                       CStringW s(L"ab");
                       // Source and target are the same string, whose buffer may have to move
                       // while it grows; the text must still be doubled.
                       s += s;
                       return s;
                   },
                   L"abab"}),
    [](const ::testing::TestParamInfo<ConcatCase>& info) { return std::string(info.param.name); });

// --- Search -----------------------------------------------------------------------------------

struct FindCase
{
    const wchar_t* text;
    const wchar_t* sought;
    // Where the search begins; the result still counts from the start of the text, not from here.
    int start;
    int expected;
};

class CStringWFindText : public ::testing::TestWithParam<FindCase> {};

TEST_P(CStringWFindText, ReturnsTheZeroBasedPositionOrMinusOne)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(CStringW(c.text).Find(c.sought, c.start), c.expected);
}

// A start beyond the end or below zero gives -1, not an error. An empty sought text is found at
// the start position itself.
INSTANTIATE_TEST_SUITE_P(Cases, CStringWFindText,
                         ::testing::Values(FindCase{L"abcabc", L"bc", 0, 1}, FindCase{L"abcabc", L"bc", 2, 4},
                                           FindCase{L"abcabc", L"bc", 5, -1}, FindCase{L"abcabc", L"x", 0, -1},
                                           FindCase{L"abcabc", L"abcabcd", 0, -1}, FindCase{L"abc", L"c", 7, -1},
                                           FindCase{L"abc", L"c", -1, -1}, FindCase{L"", L"a", 0, -1},
                                           FindCase{L"abc", L"", 1, 1}));

struct FindCharacterCase
{
    const wchar_t* text;
    wchar_t sought;
    int start;
    int expected;
};

// Separate from the text search because the row type differs: a wchar_t selects the other overload
// of Find.
class CStringWFindCharacter : public ::testing::TestWithParam<FindCharacterCase> {};

TEST_P(CStringWFindCharacter, ReturnsTheZeroBasedPositionOrMinusOne)
{
    const FindCharacterCase& c = GetParam();
    EXPECT_EQ(CStringW(c.text).Find(c.sought, c.start), c.expected);
}

// In a\\b\\c as written, the text has five characters with backslashes at 1 and 3, so a search
// from 2 finds the second one. A start equal to the length, 3 for "abc", finds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CStringWFindCharacter,
                         ::testing::Values(FindCharacterCase{L"a\\b\\c", L'\\', 0, 1},
                                           FindCharacterCase{L"a\\b\\c", L'\\', 2, 3},
                                           FindCharacterCase{L"a\\b\\c", L'x', 0, -1},
                                           FindCharacterCase{L"abc", L'c', 3, -1},
                                           FindCharacterCase{L"abc", L'a', -1, -1}));

TEST(CStringWReverseFind, FindsTheLastOccurrence)
{
    // Searches from the end, yet the result is counted from the front: 3 is the second backslash.
    EXPECT_EQ(CStringW(L"a\\b\\c").ReverseFind(L'\\'), 3);
    EXPECT_EQ(CStringW(L"abc").ReverseFind(L'\\'), -1);
}

} // namespace
