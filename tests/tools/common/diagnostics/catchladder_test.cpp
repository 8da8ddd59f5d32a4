/*
 * Sends exceptions of many kinds through the macros that close a try block and checks what comes
 * out: the returned HRESULT and the error object on the thread. Small throwing functions go as
 * plain function pointers to CallClosedByLadder or DropFailure, and TakeErrorInfo then collects
 * the error object. Some expected source texts contain line numbers computed from __LINE__, which
 * ties the layout of those functions to the assertions. The last tests cover the out-of-memory
 * records, the lock in front of them and the query for COM initialisation.
 */
#include "tools/common/diagnostics/vorlexception.h"

#include "tests/support/comerrorstate.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <boost/system/error_code.hpp>
#include <comdef.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using TestSupport::CComThreadScope;
using TestSupport::TakeErrorInfo;

// Line of the check inside FailCheck, recorded when it runs; zero until then.
int g_checkLine = 0;

void FailCheck()
{
    // The check has to stay on the very next line, because a test compares this number with the
    // line in the reported source.
    g_checkLine = __LINE__ + 1;
    VORL_CHECK(1 == 2);
}
void ThrowBadAlloc() { throw std::bad_alloc(); }
void ThrowAtlOutOfMemory() { AtlThrow(E_OUTOFMEMORY); }
void ThrowAtlInvalidArg() { AtlThrow(E_INVALIDARG); }
void ThrowMfcMemory()
{
    // MFC exceptions travel by pointer. The static object still exists after this function has
    // been unwound, when the handler reads it.
    static CMemoryException exception;
    throw &exception;
}
void ThrowLongFailure() { throw static_cast<long>(E_ACCESSDENIED); }
// The cast matters: a plain 0 is an int, and a thrown int is handled as a string id instead of a
// result code.
void ThrowLongZero() { throw static_cast<long>(0); }
void ThrowRuntimeError() { throw std::runtime_error("disk on fire"); }
void ThrowWideText() { throw L"a thrown text"; }
void ThrowSystemError() { throw boost::system::system_error(boost::system::error_code(5, boost::system::system_category())); }
// A type without a message of its own, which ends in the text for unknown exceptions.
void ThrowDouble() { throw 2.5; }

// Seven lines down is the macro that closes the try block. Adding or removing a line in between,
// even a comment, makes the expected source text wrong.
constexpr int kLadderLine = __LINE__ + 7;
HRESULT CallClosedByLadder(void (*body)())
{
    try {
        body();
        return S_OK;
    }
    VORL_CATCH_TO_HRESULT
}

// The location text has three parts, the first two each ending in three spaces and a line break.
// The comparison is exact, so the function's name and namespace and the file's path count too.
const std::wstring kLadderSource = L"Function: '`anonymous-namespace'::CallClosedByLadder()'   \n"
                                   L"File: 'tests/tools/common/diagnostics/catchladder_test.cpp'   \n"
                                   L"Line: " + std::to_wstring(kLadderLine);

// None expects an empty source, Ladder the location of the macro in CallClosedByLadder.
enum class Source { None, Ladder };
// SystemText asks just for some text, because the wording of system messages depends on the
// Windows language.
enum class Text { Exactly, SystemText };

struct LadderCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    void (*body)();
    // Compared twice: with the returned code and with the help context of the error object.
    HRESULT expected;
    Text textKind;
    // Null in the SystemText cases, which do not read it.
    const wchar_t* description;
    Source source;
};

class CatchToHResult : public ::testing::TestWithParam<LadderCase>
{
protected:
    // As a member it outlives the test body, so the error object is still read inside the COM
    // scope.
    CComThreadScope m_com;
};

TEST_P(CatchToHResult, ReturnsTheCodeAndSetsTheErrorObject)
{
    const LadderCase& c = GetParam();
    EXPECT_EQ(CallClosedByLadder(c.body), c.expected);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    // Fatal, since the comparisons below mean nothing without an error object.
    ASSERT_TRUE(info.present);
    if (c.textKind == Text::Exactly)
        EXPECT_EQ(info.description, c.description);
    else
        EXPECT_FALSE(info.description.empty());
    EXPECT_EQ(info.source, c.source == Source::Ladder ? kLadderSource : std::wstring());
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(c.expected));
}

// The three out-of-memory kinds give E_VORL_FAIL and no source, even where E_OUTOFMEMORY was
// thrown. Another ATL code, such as E_INVALIDARG, comes back unchanged with the ladder's location.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatchToHResult,
    ::testing::Values(
        LadderCase{"bad_alloc", ThrowBadAlloc, E_VORL_FAIL, Text::Exactly, L"Out of memory - bad_alloc", Source::None},
        LadderCase{"atl_out_of_memory", ThrowAtlOutOfMemory, E_VORL_FAIL, Text::Exactly, L"Out of memory - AtlException",
                   Source::None},
        LadderCase{"mfc_memory", ThrowMfcMemory, E_VORL_FAIL, Text::Exactly, L"Out of memory - CMemoryException",
                   Source::None},
        LadderCase{"atl_invalid_arg", ThrowAtlInvalidArg, E_INVALIDARG, Text::SystemText, nullptr, Source::Ladder},
        LadderCase{"thrown_long", ThrowLongFailure, E_ACCESSDENIED, Text::SystemText, nullptr, Source::None},
        LadderCase{"runtime_error", ThrowRuntimeError, E_VORL_FAIL, Text::Exactly, L"disk on fire", Source::Ladder},
        LadderCase{"wide_text", ThrowWideText, E_VORL_FAIL, Text::Exactly, L"a thrown text", Source::Ladder},
        LadderCase{"unknown_type", ThrowDouble, E_VORL_FAIL, Text::Exactly, L"Unknown exception caught.",
                   Source::Ladder}),
    [](const ::testing::TestParamInfo<LadderCase>& info) { return std::string(info.param.name); });

TEST(CatchToHResultSystemError, CarriesTheWhatText)
{
    CComThreadScope com;
    const boost::system::system_error error(boost::system::error_code(5, boost::system::system_category()));
    // Win32 error 5 in HRESULT form: 0x80070000 with 5 in the low word.
    EXPECT_EQ(CallClosedByLadder(ThrowSystemError), static_cast<HRESULT>(0x80070005));
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    // The expected text goes through the same narrow-to-wide conversion, so the test holds
    // whatever the system language.
    EXPECT_EQ(info.description, std::wstring(CStringW(error.what()).GetString()));
    EXPECT_EQ(info.source, kLadderSource);
}

TEST(CatchToHResultCheck, ReportsTheCheckTextAndTheLocationOfTheCheck)
{
    CComThreadScope com;
    EXPECT_EQ(CallClosedByLadder(FailCheck), E_VORL_ASSERTION);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"This condition is false:\n\n   '1 == 2'");
    // A failed check carries its own location, which wins over the ladder's. g_checkLine is read
    // after the call, because FailCheck sets it.
    EXPECT_EQ(info.source, L"Function: '`anonymous-namespace'::FailCheck()'   \n"
                           L"File: 'tests/tools/common/diagnostics/catchladder_test.cpp'   \nLine: " +
                               std::to_wstring(g_checkLine));
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(E_VORL_ASSERTION));
}

// An int is looked up as a string resource. Its id lands in the low word of the code: 1000 is
// 0x3E8, hence 0x804303E8.
TEST(CatchToHResultStringId, AThrownIdTakesItsTextAndTheLadderLocation)
{
    CComThreadScope com;
    // The tools' own module (this program) holds string 1000.
    EXPECT_EQ(CallClosedByLadder([] { throw 1000; }), static_cast<HRESULT>(0x804303E8));
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"Resample");
    EXPECT_EQ(info.source, kLadderSource);
}

// The missing ids are zero, a negative number, an unused id within 16 bits, and 0x10000, the first
// value that no longer fits in 16 bits.
TEST(StringIdException, ClampsTheIdIntoTheLowWord)
{
    struct
    {
        int id;
        HRESULT code;
    } const cases[] = {{1000, static_cast<HRESULT>(0x804303E8)}};
    for (const auto& c : cases)
        EXPECT_EQ(Vorlane::CVorlException(c.id).GetHResult(), c.code);
    // Ids no module holds raise the loader's failure from inside the constructor.
    for (const int missing : {0, -5, 0xFEDC, 0x10000})
        EXPECT_THROW(Vorlane::CVorlException{missing}, Vorlane::CVorlException) << missing;
}

TEST(CatchToHResultSuccess, AThrownZeroIsReportedAsSuccessWithoutErrorObject)
{
    CComThreadScope com;
    // With a stale object in place, finding none afterwards proves that the ladder cleared it, not
    // merely that it installed nothing.
    TestSupport::InstallErrorInfo(L"stale", L"stale source", 0);
    EXPECT_EQ(CallClosedByLadder(ThrowLongZero), S_OK);
    EXPECT_FALSE(TakeErrorInfo().present);
}

TEST(CatchToHResultWithoutCom, StillReturnsTheFailureCode)
{
    // Starts as success, so the test fails if the lambda does not run.
    HRESULT result = S_OK;
    TestSupport::RunOnThreadWithoutCom([&result] { result = CallClosedByLadder(FailCheck); });
    EXPECT_EQ(result, E_VORL_ASSERTION);
}

TEST(CatchToHResultComError, TakesTheErrorObjectTheComErrorCarries)
{
    CComThreadScope com;
    TestSupport::InstallErrorInfo(L"carried text", L"carried source", 0);
    IErrorInfo* carried = nullptr;
    // GetErrorInfo takes the object off the thread, so what is found later can come just from the
    // _com_error.
    ASSERT_EQ(::GetErrorInfo(0, &carried), S_OK);
    // A body that throws nothing passes through the ladder with S_OK.
    const HRESULT result = CallClosedByLadder([] {});
    EXPECT_EQ(result, S_OK);
    // CallClosedByLadder takes a plain function pointer, and a capturing lambda does not convert
    // to one; the static brings the pointer in instead.
    static IErrorInfo* s_carried = nullptr;
    s_carried = carried;
    // The true makes _com_error add a reference of its own, so the one obtained from GetErrorInfo
    // stays with the test until Release.
    EXPECT_EQ(CallClosedByLadder([] { throw _com_error(E_FAIL, s_carried, true); }), E_FAIL);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"carried text");
    EXPECT_EQ(info.source, L"carried source");
    carried->Release();
}

int g_continued = 0;

// The increment behind the macro shows that control goes on in the same function after the failure
// is dropped.
void DropFailure(void (*body)())
{
    try {
        body();
    }
    VORL_CATCH_AND_IGNORE
    ++g_continued;
}

TEST(CatchAndIgnore, DropsEveryKindOfFailureAndGoesOn)
{
    CComThreadScope com;
    void (*const bodies[])() = {FailCheck, ThrowBadAlloc, ThrowAtlOutOfMemory, ThrowAtlInvalidArg, ThrowMfcMemory,
                                ThrowRuntimeError, ThrowSystemError, ThrowDouble,
                                [] { throw boost::system::system_error(boost::system::error_code(
                                         12, boost::system::generic_category())); }};
    // Reset here so that a repeated run in the same process counts from zero.
    g_continued = 0;
    for (auto body : bodies)
        DropFailure(body);
    EXPECT_EQ(g_continued, static_cast<int>(std::size(bodies)));
    EXPECT_FALSE(TakeErrorInfo().present);
}

// The reporting macros return from the function that contains them, so each gets a small helper
// returning HRESULT.
HRESULT ReturnOnNullPointer(const int* pointer)
{
    VORL_CHECK_POINTER_RETURN(pointer);
    return S_OK;
}

HRESULT ReportIfFailed(HRESULT hr)
{
    VORL_REPORT_HR(hr);
    return S_OK;
}

TEST(ReportingMacros, NullPointerReturnsTheAssertionCodeWithItsText)
{
    CComThreadScope com;
    const int value = 1;
    EXPECT_EQ(ReturnOnNullPointer(&value), S_OK);
    EXPECT_EQ(ReturnOnNullPointer(nullptr), E_VORL_ASSERTION);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    // The macro quotes its argument as written, so renaming the helper's parameter changes this
    // text.
    EXPECT_EQ(info.description, L"This pointer is NULL:\n\n   'pointer'");
    EXPECT_NE(info.source.find(L"ReturnOnNullPointer()"), std::wstring::npos);
}

TEST(ReportingMacros, ReportHrReturnsTheCodeWithTheLocationAsSource)
{
    CComThreadScope com;
    // S_FALSE counts as success: the macro lets it pass, and the helper's own S_OK is returned.
    EXPECT_EQ(ReportIfFailed(S_FALSE), S_OK);
    EXPECT_FALSE(TakeErrorInfo().present);
    EXPECT_EQ(ReportIfFailed(E_ACCESSDENIED), E_ACCESSDENIED);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_FALSE(info.description.empty());
    EXPECT_NE(info.source.find(L"ReportIfFailed()"), std::wstring::npos);
}

// 7 and -1 match none of the named kinds and must get the record with the plain text, without
// failing.
TEST(OutOfMemoryRecords, EachKindHasItsRecordAndOtherValuesThePlainOne)
{
    struct
    {
        int kind;
        const wchar_t* message;
    } const cases[] = {{Vorlane::Exception::MemoryException, L"Out of memory - CMemoryException"},
                       {Vorlane::Exception::AtlException, L"Out of memory - AtlException"},
                       {Vorlane::Exception::BadAlloc, L"Out of memory - bad_alloc"},
                       {Vorlane::Exception::Boost, L"Out of memory - Boost"},
                       {7, L"Out of memory"},
                       {-1, L"Out of memory"}};
    for (const auto& c : cases) {
        const Vorlane::CVorlException& record = Vorlane::Exception::GetOutOfMemoryException(c.kind);
        EXPECT_EQ(record.GetHResult(), E_VORL_FAIL);
        EXPECT_EQ(record.GetMessage(), c.message);
        EXPECT_FALSE(record.HasSource());
        EXPECT_TRUE(record.GetArgumentList().empty());
    }
}

TEST(OutOfMemoryRecords, ARequestWaitsWhileTheReserveLockIsHeld)
{
    std::unique_lock<std::mutex> held(Vorlane::Exception::MemoryReserveLock);
    // The promise hands over the record's address, so its message can be checked once the thread
    // has ended.
    std::promise<const Vorlane::CVorlException*> record;
    std::future<const Vorlane::CVorlException*> returned = record.get_future();
    std::thread requester(
        [&] { record.set_value(&Vorlane::Exception::GetOutOfMemoryException(Vorlane::Exception::BadAlloc)); });
    // Given a chance to run, the request must still be waiting for the lock.
    EXPECT_EQ(returned.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout)
        << "the request returned while the lock was held";
    // Unlocking has to come before join, or both threads would wait on each other. The check above
    // is non-fatal for a similar reason: returning early would destroy a joinable thread and end
    // the program.
    held.unlock();
    requester.join();
    EXPECT_EQ(returned.get()->GetMessage(), L"Out of memory - bad_alloc");
}

TEST(ComInitialisation, CountsEitherModelAsInitialisedAndLeavesItAsItWas)
{
    // Both flags start at the opposite of what is expected, so a lambda that did not run cannot
    // pass.
    bool withoutCom = true;
    bool withMta = false;
    HRESULT again = E_FAIL;
    TestSupport::RunOnThreadWithoutCom([&] {
        withoutCom = Vorlane::COM::IsInitialized();
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        withMta = Vorlane::COM::IsInitialized();
        // S_FALSE means COM was still initialised after the query. It also counts as an
        // initialisation, hence two CoUninitialize calls.
        again = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ::CoUninitialize();
        ::CoUninitialize();
    });
    EXPECT_FALSE(withoutCom);
    EXPECT_TRUE(withMta);
    EXPECT_EQ(again, S_FALSE);
}

} // namespace
