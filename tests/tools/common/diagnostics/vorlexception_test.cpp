#include "tools/common/diagnostics/vorlexception.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <stdexcept>
#include <string>
#include <type_traits>

using Vorlane::CVorlException;

// Deriving from std::exception would let any catch (std::exception&) around a check swallow the
// failure. IsNotCaughtByAStdExceptionHandler shows the same at run time.
static_assert(!std::is_base_of<std::exception, CVorlException>::value, "caught only as itself");
// This also rules out a virtual destructor, so an object of a derived class must not be deleted
// through a CVorlException pointer.
static_assert(!std::is_polymorphic<CVorlException>::value, "no virtual functions");
// HRESULT is a signed 32-bit type and the literal does not fit its positive range, hence the cast.
// The top bit is the severity bit, so FAILED() is true for the value.
static_assert(E_VORL_FAIL == static_cast<HRESULT>(0x80430000), "the library's own failure, facility 0x43");
static_assert(E_VORL_ASSERTION == static_cast<HRESULT>(0x80434343), "a failed internal check");

// The raising functions live in a named namespace so that their locations read plainly.
namespace RaiseSamples {

// Each one raises through one check and reports how often its argument was evaluated and on which line.
void Check(int& evaluations, int& line)
{
    // Both statements must stay on one source line. The exception records the line of the macro,
    // and splitting them would make the expected number one too small. The count goes from 0 to 1,
    // so 1 == 0 fails; a second evaluation would leave 2 and be noticed.
    line = __LINE__; VORL_CHECK(++evaluations == 0);
}

// Counts its calls and returns null, so a pointer check on its result fails and also shows whether
// the macro called it more than once.
const void* NextPointer(int& evaluations)
{
    ++evaluations;
    return nullptr;
}

void CheckPointer(int& evaluations, int& line)
{
    // The text 'NextPointer(evaluations)' appears in the expected description, so renaming the
    // function or the parameter changes the reported text as well.
    line = __LINE__; VORL_CHECK_POINTER(NextPointer(evaluations));
}

void CheckExplain(int& evaluations, int& line)
{
    // The condition is 1 < 0 after one evaluation. Its source text fills %1 of the macro's
    // template and the explanation fills %2.
    line = __LINE__; VORL_CHECK_EXPLAIN(++evaluations < 0, L"the count only grows");
}

const wchar_t* NextMessage(int& evaluations)
{
    ++evaluations;
    return L"Unsupported state";
}

void Throw(int& evaluations, int& line)
{
    // Unlike the conditions above, the argument is reported by its value: the description reads
    // "Unsupported state", not the text of the call.
    line = __LINE__; VORL_THROW(NextMessage(evaluations));
}

void ThrowCodeMessage(int& evaluations, int& line)
{
    line = __LINE__; VORL_THROW_CODE_MESSAGE(VFW_E_BUFFER_OVERFLOW, NextMessage(evaluations));
}

// Calls AssertionFailed without a macro, which lets the sample choose the signature, file and
// line. The location must show Outer::Checked, with return type and parameter list removed.
void AssertionWithFiveArguments(int& evaluations, int& line)
{
    // Nothing is evaluated by a macro here; the increment meets the shared expectation of exactly
    // one evaluation.
    ++evaluations;
    // An arbitrary number works, because the same variable goes into AssertionFailed and back to
    // the test.
    line = 77;
    Vorlane::Exception::AssertionFailed(L"%1|%2|%3|%4|%5", "int Outer::Checked(int)", "tools/x.cpp", line, L"a",
                                        L"b", L"c", L"d", L"e");
}

// The same checks with conditions that hold.
void CheckHolds(int& evaluations) { VORL_CHECK(++evaluations > 0); }
const void* NextValidPointer(int& evaluations)
{
    ++evaluations;
    // The address of the counter serves as a pointer that is certain not to be null.
    return &evaluations;
}

void CheckPointerHolds(int& evaluations) { VORL_CHECK_POINTER(NextValidPointer(evaluations)); }
void CheckExplainHolds(int& evaluations) { VORL_CHECK_EXPLAIN(++evaluations > 0, L"unused"); }

} // namespace RaiseSamples

namespace {

// Must match the path that the macros report for this file: relative, with forward slashes. Moving
// the file means changing this text.
const wchar_t kThisFile[] = L"tests/tools/common/diagnostics/vorlexception_test.cpp";

// Builds the text expected from GetSource. The parentheses are added here, so the function is
// passed without them: L"F", L"a.cpp" and 7 give "Function: 'F()'", "File: 'a.cpp'" and "Line: 7",
// with three blanks before each line break.
std::wstring Location(const wchar_t* function, const wchar_t* file, int line)
{
    // The chain has to start with a std::wstring, since two plain character pointers cannot be
    // added.
    return std::wstring(L"Function: '") + function + L"()'   \nFile: '" + file + L"'   \nLine: " +
           std::to_wstring(line);
}

// All six fields, for comparing one exception with another.
void ExpectSameFields(const CVorlException& actual, const CVorlException& expected)
{
    // Non-fatal expectations let one run show all the fields that differ.
    EXPECT_EQ(actual.GetHResult(), expected.GetHResult());
    EXPECT_EQ(actual.HasSource(), expected.HasSource());
    EXPECT_EQ(actual.GetMessage(), expected.GetMessage());
    EXPECT_EQ(actual.GetFormattedMessage(), expected.GetFormattedMessage());
    EXPECT_EQ(actual.GetSource(), expected.GetSource());
    EXPECT_EQ(actual.GetArgumentList(), expected.GetArgumentList());
}

// An exception whose six fields are all set and differ from a fresh one's.
CVorlException FilledException()
{
    // FromAssertion supplies the message and a code other than the E_VORL_FAIL that the message
    // constructor sets. The calls below add the source with its flag, then the formatted text and
    // the argument list.
    CVorlException exception = CVorlException::FromAssertion(L"first %1, second %2");
    exception.SetSource(L"somewhere");
    exception.SetArguments(L"one", L"two", L"", L"", L"");
    return exception;
}

// --- Constructors --------------------------------------------------------------------------

struct ConstructorCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    CVorlException (*make)();
    HRESULT hr;
    const wchar_t* message;
};

class CVorlExceptionConstructor : public ::testing::TestWithParam<ConstructorCase> {};

// Construction alone formats nothing. The formatted message and the argument list stay empty until
// a formatting call or GetDescription fills them.
TEST_P(CVorlExceptionConstructor, SetsCodeAndMessageOnly)
{
    const ConstructorCase& c = GetParam();
    const CVorlException exception = c.make();
    EXPECT_EQ(exception.GetHResult(), c.hr);
    EXPECT_EQ(exception.GetMessage(), std::wstring(c.message));
    EXPECT_FALSE(exception.HasSource());
    EXPECT_EQ(exception.GetFormattedMessage(), L"");
    EXPECT_EQ(exception.GetSource(), L"");
    EXPECT_EQ(exception.GetArgumentList(), L"");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CVorlExceptionConstructor,
    ::testing::Values(
        ConstructorCase{"MessageText", [] { return CVorlException(L"Unsupported state"); }, E_VORL_FAIL,
                        L"Unsupported state"},
        // Neither the system's text for the code nor the thread's error object.
        ConstructorCase{"CodeAndMessage", [] { return CVorlException(E_INVALIDARG, L"The rate is not positive."); },
                        E_INVALIDARG, L"The rate is not positive."},
        ConstructorCase{"StdException",
                        [] { return CVorlException(std::runtime_error("bad numeric conversion: positive overflow")); },
                        E_VORL_FAIL, L"bad numeric conversion: positive overflow"},
        ConstructorCase{"MfcException", [] { return CVorlException(static_cast<CException*>(nullptr)); }, E_VORL_FAIL,
                        L"Unexpected AFX::CException object caught."},
        ConstructorCase{"FromAssertion", [] { return CVorlException::FromAssertion(L"This condition is false:\n\n   '%1'"); },
                        E_VORL_ASSERTION, L"This condition is false:\n\n   '%1'"}),
    [](const ::testing::TestParamInfo<ConstructorCase>& info) { return std::string(info.param.name); });

// --- Copies and the hook -------------------------------------------------------------------

TEST(CVorlExceptionCopy, CopyConstructionCopiesAllSixFields)
{
    const CVorlException original = FilledException();
    const CVorlException copy(original);
    ExpectSameFields(copy, original);
}

TEST(CVorlExceptionCopy, AssignmentCopiesAllSixFields)
{
    const CVorlException original = FilledException();
    // The target starts with another message and with E_VORL_FAIL, and it has no source, so a
    // field that the assignment skipped would show up as a difference.
    CVorlException target(L"other");
    target = original;
    ExpectSameFields(target, original);
}

TEST(CVorlExceptionCopy, SelfAssignmentChangesNothing)
{
    CVorlException exception = FilledException();
    // Assigning through a reference avoids the compiler warning that a plain self-assignment can
    // cause.
    CVorlException& alias = exception;
    exception = alias;
    // FilledException builds the same values on each call, so a new object can stand for the state
    // before the assignment.
    ExpectSameFields(exception, FilledException());
}

// Swaps in a recording hook for the duration of a test and puts the process's hook back.
class ExceptionHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Vorlane::Exception::ExceptionHook;
        // The lambda captures the fixture, so it must not stay installed after the fixture is
        // gone. It stores the message rather than the exception, because a stored copy would
        // itself pass through the hook when destroyed.
        Vorlane::Exception::ExceptionHook = [this](CVorlException& destroyed) {
            m_destroyed.push_back(destroyed.GetMessage());
        };
    }
    // Google Test calls TearDown even after a fatal failure in the test body, so the recording
    // hook is removed then too.
    void TearDown() override { Vorlane::Exception::ExceptionHook = m_saved; }

    // Messages in the order of destruction.
    std::vector<std::wstring> m_destroyed;

private:
    std::function<void(CVorlException&)> m_saved;
};

TEST_F(ExceptionHookTest, EveryDestroyedExceptionPassesThroughTheHook)
{
    {
        const CVorlException original(L"original");
        const CVorlException copy(original);
        // Copying must not trigger the hook. Only leaving the inner scope destroys the two
        // objects.
        EXPECT_TRUE(m_destroyed.empty());
    }
    // The copy carries the same message as its source, so two equal entries stand for two
    // destroyed objects.
    EXPECT_EQ(m_destroyed, (std::vector<std::wstring>{L"original", L"original"}));
}

TEST_F(ExceptionHookTest, AThrownAndCaughtExceptionPassesThroughTheHook)
{
    try {
        VORL_THROW(L"thrown");
    } catch (CVorlException&) {
    }
    // back() on an empty vector is undefined, so this has to be a fatal assertion. Only the last
    // entry is compared, which leaves open how many copies the throw makes.
    ASSERT_FALSE(m_destroyed.empty());
    EXPECT_EQ(m_destroyed.back(), L"thrown");
}

TEST(ExceptionHook, HoldsACallableFromLoadTime)
{
    // Calling an empty std::function throws std::bad_function_call, so the hook needs a target
    // before the first exception is destroyed.
    EXPECT_TRUE(static_cast<bool>(Vorlane::Exception::ExceptionHook));
}

// --- Source, arguments and description -----------------------------------------------------

TEST(CVorlExceptionSetSource, TheFirstSourceWins)
{
    CVorlException exception(L"message");
    // SetSource returns the exception for chaining and ignores a second source, so the location
    // that was set first survives later calls.
    exception.SetSource(L"first").SetSource(L"second");
    EXPECT_EQ(exception.GetSource(), L"first");
    EXPECT_TRUE(exception.HasSource());
}

struct ArgumentsCase
{
    const char* name;
    const wchar_t* messageTemplate;
    // One text per position. An entry equal to the placeholder of its own position, such as "%4"
    // in fourth place, counts as not given.
    const wchar_t* arguments[9];
    const wchar_t* formatted;
    const wchar_t* argumentList;
};

class CVorlExceptionFormatArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CVorlExceptionFormatArguments, FormatsTheTemplateAndListsTheArgumentsThatAreNotTheirPlaceholder)
{
    const ArgumentsCase& c = GetParam();
    CVorlException exception = CVorlException::FromAssertion(c.messageTemplate);
    const wchar_t* const* a = c.arguments;
    exception.FormatArguments(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    EXPECT_EQ(exception.GetFormattedMessage(), c.formatted);
    EXPECT_EQ(exception.GetArgumentList(), c.argumentList);
    // Once there is formatted text, GetDescription returns that instead of the raw template.
    EXPECT_EQ(exception.GetDescription(), CStringW(c.formatted));
}

// An argument is left out of the list only if it equals its own placeholder: "%1" in first place
// disappears, while "%2" in first place is listed as Arg1. Empty text is not a placeholder, so it
// gets a line with empty quotes. Quotes and line breaks inside an argument are not escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVorlExceptionFormatArguments,
    ::testing::Values(
        ArgumentsCase{"AllNine",
                      L"%1%2%3%4%5%6%7%8%9",
                      {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i"},
                      L"abcdefghi",
                      L"\nArg1: 'a'\nArg2: 'b'\nArg3: 'c'\nArg4: 'd'\nArg5: 'e'\nArg6: 'f'\nArg7: 'g'\nArg8: 'h'\nArg9: 'i'"},
        ArgumentsCase{"PlaceholdersAreNotListed",
                      L"<%1> <%2> <%3>",
                      {L"%1", L"x", L"%3", L"%4", L"%5", L"%6", L"%7", L"%8", L"%9"},
                      L"<%1> <x> <%3>",
                      L"\nArg2: 'x'"},
        ArgumentsCase{"AnotherPlaceholderIsListed",
                      L"%1",
                      {L"%2", L"%2", L"%3", L"%4", L"%5", L"%6", L"%7", L"%8", L"%9"},
                      L"%2",
                      L"\nArg1: '%2'"},
        ArgumentsCase{"EmptyArgumentsAreListedWithEmptyQuotes",
                      L"[%1]",
                      {L"", L"", L"%3", L"%4", L"%5", L"%6", L"%7", L"%8", L""},
                      L"[]",
                      L"\nArg1: ''\nArg2: ''\nArg9: ''"},
        ArgumentsCase{"LineBreaksAndQuotesStay",
                      L"This condition is false:\n\n   '%1'",
                      {L"a\nb 'c'", L"%2", L"%3", L"%4", L"%5", L"%6", L"%7", L"%8", L"%9"},
                      L"This condition is false:\n\n   'a\nb 'c''",
                      L"\nArg1: 'a\nb 'c''"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

TEST(CVorlExceptionFormatArgument, FormatsOneArgumentAndReplacesTheList)
{
    CVorlException exception = CVorlException::FromAssertion(L"This pointer is NULL:\n\n   '%1'");
    // Leaves earlier formatted text and a five-line list behind, so that the next call has
    // something to replace.
    exception.SetArguments(L"old", L"old", L"", L"", L"");
    // Formatting starts again from the stored template. If it worked on the earlier result, no %1
    // would be left to replace. The other positions keep their placeholders, so the list has a
    // single line.
    exception.FormatArgument(CStringW(L"m_resample"));
    EXPECT_EQ(exception.GetFormattedMessage(), L"This pointer is NULL:\n\n   'm_resample'");
    EXPECT_EQ(exception.GetArgumentList(), L"\nArg1: 'm_resample'");
}

TEST(CVorlExceptionSetArguments, KeepsPlaceholdersSixToNineAndListsFiveLines)
{
    CVorlException exception = CVorlException::FromAssertion(L"%1 and %2, then %6 and %9");
    // SetArguments fills five positions and a null argument becomes empty text. Positions six to
    // nine stay as %6 to %9 in the result and out of the list, while the empty ones among the
    // first five are still listed.
    exception.SetArguments(L"x > 0", nullptr, L"", L"", L"");
    EXPECT_EQ(exception.GetDescription(), CStringW(L"x > 0 and , then %6 and %9"));
    EXPECT_EQ(exception.GetArgumentList(), L"\nArg1: 'x > 0'\nArg2: ''\nArg3: ''\nArg4: ''\nArg5: ''");
}

TEST(CVorlExceptionGetDescription, OfAnUnformattedMessageIsTheMessageItself)
{
    CVorlException exception(L"Unknown Media Type Format.");
    EXPECT_EQ(exception.GetDescription(), CStringW(L"Unknown Media Type Format."));
    // GetDescription has a side effect: it stores the message as the formatted text, which is
    // empty right after construction. Reading the two in the opposite order would give another
    // result.
    EXPECT_EQ(exception.GetFormattedMessage(), L"Unknown Media Type Format.");
    EXPECT_EQ(exception.GetArgumentList(), L"");
}

// An empty template formats to the empty text: the description then falls back to the message
// and drops the argument list that the formatting left.
TEST(CVorlExceptionGetDescription, ClearsTheArgumentListWhenNothingWasFormatted)
{
    CVorlException exception = CVorlException::FromAssertion(L"");
    exception.SetArguments(L"a", L"", L"", L"", L"");
    // Confirms that there is a list to clear; otherwise the last expectation would hold even if no
    // list had ever been filled.
    ASSERT_NE(exception.GetArgumentList(), L"");
    EXPECT_EQ(exception.GetDescription(), CStringW(L""));
    EXPECT_EQ(exception.GetArgumentList(), L"");
}

// --- Throwing -------------------------------------------------------------------------------

TEST(CVorlExceptionThrow, ThrowsACopyOfAFailureCodedException)
{
    // The filled exception carries E_VORL_ASSERTION, which is a failure code. Throw is called on a
    // const object, and the caught copy must match it in all fields.
    const CVorlException original = FilledException();
    try {
        original.Throw();
    } catch (CVorlException& caught) {
        ExpectSameFields(caught, original);
    }
}

TEST(CVorlExceptionThrow, IsNotCaughtByAStdExceptionHandler)
{
    bool caughtAsStdException = false;
    bool caughtAsItself = false;
    try {
        // The inner handler gets the first chance. Only an exception that does not match
        // std::exception travels on to the outer handler, so exactly one flag can be set.
        try {
            VORL_THROW(L"Unsupported state");
        } catch (std::exception&) {
            caughtAsStdException = true;
        }
    } catch (CVorlException&) {
        caughtAsItself = true;
    }
    EXPECT_FALSE(caughtAsStdException);
    EXPECT_TRUE(caughtAsItself);
}

// --- Source locations -----------------------------------------------------------------------

struct LocationCase
{
    // Either a bare qualified name or a full signature; both have to end up as a short name. Null
    // is allowed.
    const char* function;
    const char* file;
    int line;
    const wchar_t* expected;
};

class FormatSourceLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(FormatSourceLocation, HasThreeBlanksBeforeEachLineBreak)
{
    const LocationCase& c = GetParam();
    EXPECT_EQ(Vorlane::Exception::FormatSourceLocation(c.function, c.file, c.line), CStringW(c.expected));
}

// The full signature loses its return type and parameter list, and the bracketed part supplies the
// template arguments: TYPE_OUT = long long int becomes __int64, and the blank after the comma
// goes. Null texts leave the quotes empty, and the line is printed as a signed number, so -1 stays
// -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSourceLocation,
    ::testing::Values(
        LocationCase{"CVDxResample::DecideBufferSize", "transform filter/vdxresample/vdxresample.cpp", 412,
                     L"Function: 'CVDxResample::DecideBufferSize()'   \n"
                     L"File: 'transform filter/vdxresample/vdxresample.cpp'   \nLine: 412"},
        LocationCase{"HRESULT CResampleTransForm<TYPE_IN, TYPE_OUT>::Transform() [with TYPE_IN = char; TYPE_OUT = "
                     "long long int]",
                     "a.cpp", -1,
                     L"Function: 'CResampleTransForm<char,__int64>::Transform()'   \nFile: 'a.cpp'   \nLine: -1"},
        LocationCase{nullptr, nullptr, 0, L"Function: '()'   \nFile: ''   \nLine: 0"}));

class FormatSourceLocationLastError : public ::testing::TestWithParam<DWORD> {};

// Code that reports a failed system call may read the last-error value after the location has been
// built, so building it must leave the value alone.
TEST_P(FormatSourceLocationLastError, IsKept)
{
    ::SetLastError(GetParam());
    // The returned text is dropped, as only the effect on the thread's last-error value matters
    // here.
    Vorlane::Exception::FormatSourceLocation("Vorlane::Module::GetFileName", "tools/common/system/module.cpp", 1);
    EXPECT_EQ(::GetLastError(), GetParam());
}

// Zero catches formatting that leaves an error behind, and the other values catch formatting that
// resets it.
INSTANTIATE_TEST_SUITE_P(Codes, FormatSourceLocationLastError,
                         ::testing::Values(DWORD{0}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_MOD_NOT_FOUND},
                                           DWORD{0xE0001234}));

// --- Check macros ---------------------------------------------------------------------------

struct MacroCase
{
    const char* name;
    // Must set both references before it throws, because the test reads them in its handler.
    void (*raise)(int& evaluations, int& line);
    HRESULT hr;
    const wchar_t* function;
    const wchar_t* file;
    const wchar_t* description;
    const wchar_t* argumentList;
};

class CheckMacroFailure : public ::testing::TestWithParam<MacroCase> {};

TEST_P(CheckMacroFailure, ThrowsItsTemplateWithLocationAndArguments)
{
    const MacroCase& c = GetParam();
    int evaluations = 0;
    int line = 0;
    try {
        c.raise(evaluations, line);
        // FAIL returns from the test at once, so a raise function that returns normally cannot
        // pass unnoticed.
        FAIL() << "nothing thrown";
    } catch (CVorlException& e) {
        // The macros use their argument twice, as an expression and as text, but may evaluate it
        // only once.
        EXPECT_EQ(evaluations, 1);
        EXPECT_EQ(e.GetHResult(), c.hr);
        EXPECT_TRUE(e.HasSource());
        EXPECT_EQ(e.GetSource(), Location(c.function, c.file, line));
        // Read before GetDescription, since that call can clear the list when the formatted text
        // is empty.
        EXPECT_EQ(e.GetArgumentList(), c.argumentList);
        EXPECT_EQ(e.GetDescription(), CStringW(c.description));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Macros, CheckMacroFailure,
    ::testing::Values(
        MacroCase{"VorlCheck", &RaiseSamples::Check, E_VORL_ASSERTION, L"RaiseSamples::Check", kThisFile,
                  L"This condition is false:\n\n   '++evaluations == 0'",
                  L"\nArg1: '++evaluations == 0'\nArg2: ''\nArg3: ''\nArg4: ''\nArg5: ''"},
        MacroCase{"VorlCheckPointer", &RaiseSamples::CheckPointer, E_VORL_ASSERTION, L"RaiseSamples::CheckPointer",
                  kThisFile, L"This pointer is NULL:\n\n   'NextPointer(evaluations)'",
                  L"\nArg1: 'NextPointer(evaluations)'\nArg2: ''\nArg3: ''\nArg4: ''\nArg5: ''"},
        MacroCase{"VorlCheckExplain", &RaiseSamples::CheckExplain, E_VORL_ASSERTION, L"RaiseSamples::CheckExplain",
                  kThisFile, L"This condition is false:\n\n   '++evaluations < 0'\n\nExplanation: the count only grows",
                  L"\nArg1: '++evaluations < 0'\nArg2: 'the count only grows'\nArg3: ''\nArg4: ''\nArg5: ''"},
        MacroCase{"VorlThrow", &RaiseSamples::Throw, E_VORL_FAIL, L"RaiseSamples::Throw", kThisFile,
                  L"Unsupported state", L""},
        // The code's own system text is not looked up.
        MacroCase{"VorlThrowCodeMessage", &RaiseSamples::ThrowCodeMessage, VFW_E_BUFFER_OVERFLOW,
                  L"RaiseSamples::ThrowCodeMessage", kThisFile, L"Unsupported state", L""},
        MacroCase{"AssertionFailed", &RaiseSamples::AssertionWithFiveArguments, E_VORL_ASSERTION, L"Outer::Checked",
                  L"tools/x.cpp", L"a|b|c|d|e", L"\nArg1: 'a'\nArg2: 'b'\nArg3: 'c'\nArg4: 'd'\nArg5: 'e'"}),
    [](const ::testing::TestParamInfo<MacroCase>& info) { return std::string(info.param.name); });

struct HoldingCase
{
    const char* name;
    void (*check)(int& evaluations);
};

class CheckMacroHolding : public ::testing::TestWithParam<HoldingCase> {};

TEST_P(CheckMacroHolding, EvaluatesOnceAndThrowsNothing)
{
    int evaluations = 0;
    EXPECT_NO_THROW(GetParam().check(evaluations));
    // A check that was compiled out would leave 0 here, so conditions with side effects can be
    // relied on to run.
    EXPECT_EQ(evaluations, 1);
}

INSTANTIATE_TEST_SUITE_P(Macros, CheckMacroHolding,
                         ::testing::Values(HoldingCase{"VorlCheck", &RaiseSamples::CheckHolds},
                                           HoldingCase{"VorlCheckPointer", &RaiseSamples::CheckPointerHolds},
                                           HoldingCase{"VorlCheckExplain", &RaiseSamples::CheckExplainHolds}),
                         [](const ::testing::TestParamInfo<HoldingCase>& info) { return std::string(info.param.name); });

} // namespace
