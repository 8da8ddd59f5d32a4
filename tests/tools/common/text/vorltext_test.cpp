/*
 * Checks the printf-style and FormatMessage-style formatters, and the conversions of numbers to
 * decimal and hexadecimal text. Tables of cases hold small functions that make one formatter call
 * each, and a shared test body compares the text or the exception that comes out. Calls whose
 * arguments do not fit the format must end in a CVorlException and leave the process-wide
 * invalid-parameter handler as it was. A fixture therefore installs a handler of its own and looks
 * afterwards whether it is still in force, also after several threads have formatted at once.
 */
#include "tools/common/text/vorltext.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

using Vorlane::CVorlException;
using Vorlane::Text::FormatMessageString;
using Vorlane::Text::FormatString;

namespace {

// The integer that the formatter is told is a text pointer.
const int kNotAPointer = 5;

// What a %n conversion would write to.
int g_countTarget = -1;

// Turns its variable arguments into a va_list, to reach the overload that takes a list rather than
// the arguments themselves.
CStringW FormatArgsWith(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CStringW result = Vorlane::Text::FormatStringArgs(format, args);
    va_end(args);
    return result;
}

// The same for the message style, where the inserts come from the list.
CStringW FormatMessageArgsWith(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CStringW result = Vorlane::Text::FormatMessageStringArgs(format, args);
    va_end(args);
    return result;
}

// Longer than any first guess of a buffer: the length must be counted before writing.
const std::wstring& LongText()
{
    // Static, because callers keep pointers into the text beyond the call.
    static const std::wstring text(5000, L'x');
    return text;
}

// What "[%s]" makes of the long text: 5002 characters. A FormatCase stores only the c_str()
// pointer, so the string has to outlive the tests.
const std::wstring& BracketedLongText()
{
    static const std::wstring text = L"[" + LongText() + L"]";
    return text;
}

// The call is a plain function pointer, so its lambda cannot capture anything; kNotAPointer and
// g_countTarget are at namespace scope for that reason. The name becomes part of the test name and
// must be unique within its group and made of letters, digits or underscores.
struct FormatCase
{
    const char* name;
    CStringW (*format)();
    const wchar_t* expected;
};

class Formatting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatting, GivesTheExpectedText)
{
    EXPECT_EQ(GetParam().format(), CStringW(GetParam().expected));
}

// In "100%%n" the two percent signs form one literal sign and the n is plain text, so it must not
// be refused as a %n conversion. With a null or empty format the bad argument is never read, and
// the result is empty instead of a fault.
INSTANTIATE_TEST_SUITE_P(
    Printf, Formatting,
    ::testing::Values(
        FormatCase{"Input", [] { return FormatString(L"Input%d", 1); }, L"Input1"},
        FormatCase{"Output", [] { return FormatString(L"Output%d", 0); }, L"Output0"},
        FormatCase{"WideAndNarrowTexts", [] { return FormatString(L"%s/%S/%ls/%hs", L"w", "n", L"lw", "hn"); },
                   L"w/n/lw/hn"},
        FormatCase{"PaddedHex", [] { return FormatString(L"%08X", 0xABCu); }, L"00000ABC"},
        FormatCase{"PercentSign", [] { return FormatString(L"100%%"); }, L"100%"},
        FormatCase{"PercentSignBeforeN", [] { return FormatString(L"100%%n"); }, L"100%n"},
        FormatCase{"NullFormatWithABadArgument", [] { return FormatString(nullptr, kNotAPointer); }, L""},
        FormatCase{"EmptyFormatWithABadArgument", [] { return FormatString(L"", kNotAPointer); }, L""},
        FormatCase{"ArgumentList", [] { return FormatArgsWith(L"%s=%d", L"count", -3); }, L"count=-3"},
        FormatCase{"LongText", [] { return FormatString(L"[%s]", LongText().c_str()); },
                   BracketedLongText().c_str()}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// An insert without a conversion is a text; "!d!" or "!x!" after the number gives it a printf
// conversion, so 255 becomes ff. Here %n is a line break, written as \r\n, unlike the %n of
// printf. Line breaks already in the format or in an insert stay as they are. A lone percent sign
// at the end gives the empty text rather than an exception.
INSTANTIATE_TEST_SUITE_P(
    MessageStyle, Formatting,
    ::testing::Values(
        FormatCase{"CheckTemplate", [] { return FormatMessageString(L"This condition is false:\n\n   '%1'", L"x > 0"); },
                   L"This condition is false:\n\n   'x > 0'"},
        FormatCase{"InsertsInAnyOrder", [] { return FormatMessageString(L"%2 before %1, %2 again", L"one", L"two"); },
                   L"two before one, two again"},
        FormatCase{"NineInserts",
                   [] {
                       return FormatMessageString(L"%9%8%7%6%5%4%3%2%1", L"1", L"2", L"3", L"4", L"5", L"6", L"7",
                                                  L"8", L"9");
                   },
                   L"987654321"},
        FormatCase{"LiteralLineBreaksUnchanged",
                   [] { return FormatMessageString(L"a\nb\r\nc\n\n%1\r", L"d\ne"); }, L"a\nb\r\nc\n\nd\ne\r"},
        FormatCase{"NoInserts", [] { return FormatMessageString(L"Unsupported state"); }, L"Unsupported state"},
        FormatCase{"LineBreakInsertAndConversion", [] { return FormatMessageString(L"%1!d!%n%2!x!", 7, 255); },
                   L"7\r\nff"},
        FormatCase{"NullFormatWithABadArgument", [] { return FormatMessageString(nullptr, kNotAPointer); }, L""},
        FormatCase{"EmptyFormatWithABadArgument", [] { return FormatMessageString(L"", kNotAPointer); }, L""},
        FormatCase{"ArgumentList", [] { return FormatMessageArgsWith(L"<%1>", L"listed"); }, L"<listed>"},
        FormatCase{"MalformedInsertGivesTheEmptyText", [] { return FormatMessageString(L"trailing %"); }, L""}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The count covers what stands between the exclamation marks: the point, 27 zeros, "3" and "d"
// make 30 characters. One more zero makes 31, and the whole result is empty.
TEST(MessageInsertConversion, TakesAFormatOfAtMostThirtyCharacters)
{
    // A precision written with leading zeros: ".000...03d" prints 7 as 007 however many zeros it has.
    const std::wstring longest = L"%1!." + std::wstring(27, L'0') + L"3d!";
    const std::wstring tooLong = L"%1!." + std::wstring(28, L'0') + L"3d!";
    // The value is passed as wide as a pointer, the size in which FormatMessage takes its inserts.
    EXPECT_EQ(FormatMessageString(longest.c_str(), UINT_PTR{7}), CStringW(L"007"));
    EXPECT_EQ(FormatMessageString(tooLong.c_str(), UINT_PTR{7}), CStringW());
}

struct DecimalCase
{
    int value;
    const wchar_t* expected;
};

class ToDecimalString : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ToDecimalString, IsTheSignedValue)
{
    EXPECT_EQ(Vorlane::Text::ToDecimalString(GetParam().value), CStringW(GetParam().expected));
}

// INT32_MIN has no positive counterpart in an int, so a conversion that negates the value first
// would overflow. It also gives the longest text, 11 characters with the sign.
INSTANTIATE_TEST_SUITE_P(Cases, ToDecimalString,
                         ::testing::Values(DecimalCase{-5, L"-5"}, DecimalCase{0, L"0"}, DecimalCase{1000, L"1000"},
                                           DecimalCase{INT32_MIN, L"-2147483648"},
                                           DecimalCase{INT32_MAX, L"2147483647"}));

struct HexCase
{
    UINT_PTR value;
    const wchar_t* expected;
};

class ToHexString : public ::testing::TestWithParam<HexCase> {};

TEST_P(ToHexString, IsTheLow32BitsInEightUpperCaseDigits)
{
    EXPECT_EQ(Vorlane::Text::ToHexString(GetParam().value), CStringW(GetParam().expected));
}

// Upper bits are dropped: 0x7FF812340000 keeps only 12340000. That case needs a 64-bit UINT_PTR,
// as the braces do not allow a constant that does not fit. Small values are filled up with zeros,
// so 0xab gives 000000AB.
INSTANTIATE_TEST_SUITE_P(Cases, ToHexString,
                         ::testing::Values(HexCase{0x1234ABCD, L"1234ABCD"}, HexCase{0x7FF812340000, L"12340000"},
                                           HexCase{0, L"00000000"}, HexCase{0xab, L"000000AB"},
                                           HexCase{~UINT_PTR{0}, L"FFFFFFFF"}));

// --- Faulting argument lists ------------------------------------------------------------------

void __cdecl RecognisableHandler(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t)
{
}

// Puts a recognisable invalid-parameter handler in force for the test and the original one back.
class InvalidParameterHandlerTest : public ::testing::Test
{
protected:
    // The handler's address is what the tests compare, so it must differ from the one the runtime
    // or the formatter would install.
    void SetUp() override
    {
        m_original = ::_set_invalid_parameter_handler(&RecognisableHandler);
    }
    // Runs after a failed test too, so later tests get the original handler again.
    void TearDown() override { ::_set_invalid_parameter_handler(m_original); }

    // The handler in force now (read by swapping it out and in again).
    static _invalid_parameter_handler Current()
    {
        // Setting a handler returns the previous one. For a moment RecognisableHandler is in force
        // whatever was there before, so this must not run while other threads format.
        const _invalid_parameter_handler current = ::_set_invalid_parameter_handler(&RecognisableHandler);
        ::_set_invalid_parameter_handler(current);
        return current;
    }

private:
    _invalid_parameter_handler m_original = nullptr;
};

// The kind names the formatter as the exception reports it. It appears in the description and as
// Arg1, and the format text appears as Arg2.
struct FaultCase
{
    const char* name;
    CStringW (*format)();
    const wchar_t* kind;
    const wchar_t* formatText;
};

class FaultingFormat : public InvalidParameterHandlerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultingFormat, EndsInTheFormatterAssertion)
{
    const FaultCase& c = GetParam();
    try {
        c.format();
        // FAIL leaves the test function, so the handler is not checked when nothing was thrown.
        FAIL() << "nothing thrown";
    } catch (CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_EQ(e.GetDescription(), CStringW(L"Insufficient number of arguments or incorrect\nargument types for the ") +
                                          c.kind + L" string:\n\n   '" + c.formatText + L"'");
        // Both formatter styles are expected to fail at the same place, and only the kind tells
        // them apart. The line is part of the text, so moving that assertion in vorltext.cpp means
        // changing the number here.
        EXPECT_EQ(e.GetSource(), std::wstring(L"Function: '`anonymous-namespace'::FormatStringV()'   \n"
                                              L"File: 'tools/common/text/vorltext.cpp'   \nLine: 288"));
        EXPECT_EQ(e.GetArgumentList(), std::wstring(L"\nArg1: '") + c.kind + L"'\nArg2: '" + c.formatText +
                                           L"'\nArg3: ''\nArg4: ''\nArg5: ''");
    }
    // The exception must not skip the step that puts the handler back.
    EXPECT_EQ(Current(), &RecognisableHandler);
}

// The integer 5, read as the address of a text, points into memory that Windows never maps, so
// reading it faults. Some cases put a good argument beside the bad one, to show that it need not
// be the first. The count cases place flags, a width or a size prefix between the percent sign and
// the n, as in "%-5ln". In "%%%hn" the first two signs are a literal percent sign and the third
// starts a real conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultingFormat,
    ::testing::Values(
        FaultCase{"PrintfTextFromAnInteger", [] { return FormatString(L"%s", kNotAPointer); }, L"printf format", L"%s"},
        FaultCase{"PrintfTextAfterOthers", [] { return FormatString(L"%d %s", 1, kNotAPointer); }, L"printf format",
                  L"%d %s"},
        FaultCase{"PrintfArgumentList", [] { return FormatArgsWith(L"%s", kNotAPointer); }, L"printf format", L"%s"},
        FaultCase{"MessageInsertFromAnInteger", [] { return FormatMessageString(L"'%1'", kNotAPointer); },
                  L"FormatMessage", L"'%1'"},
        FaultCase{"MessageArgumentList", [] { return FormatMessageArgsWith(L"%2 %1", L"fine", kNotAPointer); },
                  L"FormatMessage", L"%2 %1"},
        // A conversion that would write through its argument is refused, as the runtime refuses it.
        FaultCase{"PrintfCount", [] { return FormatString(L"abcdefg%n", &g_countTarget); }, L"printf format",
                  L"abcdefg%n"},
        FaultCase{"PrintfCountWithPrefixes", [] { return FormatString(L"%d%-5ln", 1, &g_countTarget); },
                  L"printf format", L"%d%-5ln"},
        FaultCase{"PrintfCountInAList", [] { return FormatArgsWith(L"%%%hn", &g_countTarget); }, L"printf format",
                  L"%%%hn"},
        FaultCase{"MessageCount", [] { return FormatMessageString(L"abcdefg%1!n!", &g_countTarget); },
                  L"FormatMessage", L"abcdefg%1!n!"},
        FaultCase{"MessageCountAfterOthers",
                  [] { return FormatMessageString(L"%1 %2!I64n!", L"fine", &g_countTarget); }, L"FormatMessage",
                  L"%1 %2!I64n!"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(CountConversion, WritesNothingThroughItsArgument)
{
    // Seven characters stand before the conversion, so a write would change the -1 to 7.
    int target = -1;
    EXPECT_THROW(FormatString(L"abcdefg%n", &target), CVorlException);
    EXPECT_THROW(FormatMessageString(L"abcdefg%1!n!", &target), CVorlException);
    EXPECT_EQ(target, -1);
    EXPECT_EQ(g_countTarget, -1) << "written by a refused case";
}

// The counterpart to the faulting cases: the handler must also be back after the normal way out.
TEST_F(InvalidParameterHandlerTest, IsTheSameAfterAFormatThatSucceeds)
{
    EXPECT_EQ(FormatString(L"Input%d", 2), CStringW(L"Input2"));
    EXPECT_EQ(Current(), &RecognisableHandler);
}

// Threads that format at once, half of the calls with faulting arguments, leave the handler as it was.
TEST_F(InvalidParameterHandlerTest, IsTheSameAfterSeveralThreadsFormatAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::atomic<int> wrongResults{0};
    std::atomic<int> missingFaults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop goes on changing t, while the counters are
        // shared by reference.
        threads.emplace_back([t, &wrongResults, &missingFaults] {
            for (int round = 0; round < kRounds; ++round) {
                // In any given round half of the threads format well and the other half fault:
                // thread 0 starts with a good call, thread 1 with a bad one. Each thread also
                // alternates, which gives 100 calls of either kind per thread.
                if ((t + round) % 2 == 0) {
                    // Two formats that must agree on the same number: round 12 gives Output12 both
                    // ways. A text mixed up between threads would show as a difference.
                    if (FormatString(L"Output%d", round) != FormatString(L"Output%s", std::to_wstring(round).c_str()))
                        ++wrongResults;
                    if (FormatMessageString(L"%1-%2", L"a", L"b") != L"a-b")
                        ++wrongResults;
                } else {
                    try {
                        FormatString(L"%s", kNotAPointer);
                        // Reached only when the bad argument raised no exception.
                        ++missingFaults;
                    } catch (CVorlException&) {
                    }
                }
            }
        });
    }
    // The joins come before Current(), which swaps the handler itself and would disturb threads
    // that still format.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(missingFaults.load(), 0);
    EXPECT_EQ(Current(), &RecognisableHandler);
}

} // namespace
