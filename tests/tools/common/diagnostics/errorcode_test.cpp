// Exceptions built from error codes, and their reports to COM.
#include "tools/common/diagnostics/vorlexception.h"

#include "tests/support/comerrorstate.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <boost/system/error_code.hpp>
#include <comdef.h>

namespace {

using TestSupport::CComThreadScope;
using TestSupport::InstallErrorInfo;
using TestSupport::TakeErrorInfo;
using Vorlane::CVorlException;

TEST(ErrorCodeException, AWin32CodeBecomesItsHResultWithTheSystemText)
{
    CComThreadScope com;
    // Installed so that the end of the test can show it was left alone.
    InstallErrorInfo(L"not for a positive code", L"elsewhere", 0);
    // ERROR_ACCESS_DENIED is 5, a positive value, and is stored as 0x80070005.
    const CVorlException e(static_cast<HRESULT>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(e.GetHResult(), static_cast<HRESULT>(0x80070005));
    EXPECT_EQ(e.GetMessage(), std::wstring(Vorlane::Exception::GetErrorMessage(0x80070005).GetString()));
    EXPECT_FALSE(e.HasSource());
    // A positive code never consults the thread's error object.
    EXPECT_TRUE(TakeErrorInfo().present);
}

struct AdoptionCase
{
    // Help context of the installed object, which the exception compares with its own code.
    DWORD helpContext;
    bool adopted;
};

class ErrorObjectAdoption : public ::testing::TestWithParam<AdoptionCase>
{
protected:
    CComThreadScope m_com;
};

// An error object is adopted when its help context is zero or equals the exception's code.
// Otherwise the text comes from the message lookup and the source stays empty, but the object is
// removed from the thread all the same.
TEST_P(ErrorObjectAdoption, OnlyAnObjectOfThisCodeOrOfNoneIsTaken)
{
    InstallErrorInfo(L"from the error object", L"object source", GetParam().helpContext);
    const CVorlException e(E_FAIL);
    EXPECT_EQ(e.GetHResult(), E_FAIL);
    if (GetParam().adopted) {
        EXPECT_EQ(e.GetMessage(), L"from the error object");
        EXPECT_EQ(e.GetSource(), L"object source");
        EXPECT_TRUE(e.HasSource());
    } else {
        EXPECT_EQ(e.GetMessage(), std::wstring(Vorlane::Exception::GetErrorMessage(E_FAIL).GetString()));
        EXPECT_TRUE(e.GetSource().empty());
        EXPECT_FALSE(e.HasSource());
    }
    EXPECT_FALSE(TakeErrorInfo().present) << "the error object is taken from the thread";
}

// 0x80004005 is E_FAIL, the code under test. 0x80434343 and 12 are other codes, so those objects
// are refused.
INSTANTIATE_TEST_SUITE_P(HelpContexts, ErrorObjectAdoption,
                         ::testing::Values(AdoptionCase{0, true}, AdoptionCase{0x80004005, true},
                                           AdoptionCase{0x80434343, false}, AdoptionCase{12, false}));

// This code is exempt from the COM check that E_FAIL runs into in the next test; otherwise it
// could not be reported from a thread without COM.
TEST(ErrorCodeException, NotInitializedNeverAsksForAnErrorObject)
{
    // A starting value that differs from the expected code, so the lambda must have run.
    HRESULT code = S_OK;
    TestSupport::RunOnThreadWithoutCom([&code] { code = CVorlException(CO_E_NOTINITIALIZED).GetHResult(); });
    EXPECT_EQ(code, CO_E_NOTINITIALIZED);
}

// The constructor itself throws here, because looking for an error object needs COM. If it did
// not, message would stay empty and the comparison would fail.
TEST(ErrorCodeException, AFailureCodeOnAThreadWithoutComFailsTheComCheck)
{
    std::wstring message;
    TestSupport::RunOnThreadWithoutCom([&message] {
        try {
            CVorlException e(E_FAIL);
        } catch (CVorlException& failure) {
            // Copied out while the exception still exists; the comparison runs after the thread's
            // work is done.
            message = failure.GetDescription().GetString();
        }
    });
    EXPECT_EQ(message, L"This condition is false:\n\n   'Vorlane::COM::IsInitialized()'");
}

class SuccessCodes : public ::testing::TestWithParam<HRESULT> {};

// S_FALSE is 1, yet both success codes are stored as 0. Throwing such an exception raises a
// different one with a failure code, so a caller cannot mistake it for success.
TEST_P(SuccessCodes, GiveCodeZeroAndAThrowOfThemIsReplaced)
{
    CVorlException e(GetParam());
    EXPECT_EQ(e.GetHResult(), 0);
    EXPECT_TRUE(e.GetMessage().empty());
    try {
        // This source must not show up in the replacement, which names Throw itself as its
        // location.
        e.SetSource(L"never carried over").Throw();
        FAIL() << "Throw returned";
    } catch (CVorlException& thrown) {
        EXPECT_EQ(thrown.GetHResult(), E_VORL_FAIL);
        EXPECT_EQ(thrown.GetDescription(), L"An API call failed but returned success (S_OK, S_FALSE, ERROR_SUCCESS) or did "
                                           L"not call SetLastError or SetErrorInfo to clarify the problem cause.");
        EXPECT_TRUE(thrown.HasSource());
        // rfind from position 0 tests for a prefix, which leaves the line number at the end open.
        EXPECT_EQ(thrown.GetSource().rfind(L"Function: 'Vorlane::CVorlException::Throw()'   \n"
                                           L"File: 'tools/common/diagnostics/vorlexception.cpp'   \nLine: ",
                                           0),
                  0u);
        EXPECT_TRUE(thrown.GetArgumentList().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroAndOne, SuccessCodes, ::testing::Values(S_OK, S_FALSE));

TEST(ErrorCodeException, SystemErrorKeepsItsCodeAndTakesItsWhatText)
{
    // The prefix "opening" becomes part of what(), so the comparison also covers context added by
    // the thrower.
    const boost::system::system_error error(boost::system::error_code(2, boost::system::system_category()), "opening");
    const CVorlException e(error);
    // System error 2 in HRESULT form: 0x80070000 with 2 in the low word.
    EXPECT_EQ(e.GetHResult(), static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(e.GetMessage(), std::wstring(CStringW(error.what()).GetString()));
}

TEST(ReportToCom, ASuccessCodeClearsTheErrorObjectAndIsReturned)
{
    CComThreadScope com;
    InstallErrorInfo(L"stale", L"", 0);
    CVorlException e(S_OK);
    // The stale object must go even though there is nothing to report, or a caller could read an
    // old failure after a success.
    EXPECT_EQ(e.ReportToCOM(true), S_OK);
    EXPECT_FALSE(TakeErrorInfo().present);
}

TEST(ReportToCom, AFailureInstallsDescriptionSourceAndItsCodeAsHelpContext)
{
    CComThreadScope com;
    // An exception built from text alone gets the code E_VORL_FAIL.
    CVorlException e(L"it went wrong");
    e.SetSource(L"here");
    EXPECT_EQ(e.ReportToCOM(true), E_VORL_FAIL);
    const TestSupport::ErrorInfoRecord info = TakeErrorInfo();
    EXPECT_EQ(info.description, L"it went wrong");
    EXPECT_EQ(info.source, L"here");
    EXPECT_EQ(info.helpContext, static_cast<DWORD>(E_VORL_FAIL));
}

// Reporting fails its own check without COM, but the text that could not be delivered survives as
// the explanation in the new exception.
TEST(ReportToCom, WithoutComTheReportFailsItsCheckWithTheDescriptionAsExplanation)
{
    std::wstring message;
    TestSupport::RunOnThreadWithoutCom([&message] {
        try {
            CVorlException(L"the lost text").ReportToCOM(true);
        } catch (CVorlException& failure) {
            message = failure.GetDescription().GetString();
        }
    });
    EXPECT_EQ(message, L"This condition is false:\n\n   'Vorlane::COM::IsInitialized()'\n\nExplanation: the lost text");
}

// The failure code is still returned. The stale object is cleared and nothing replaces it.
TEST(ReportToCom, AnEmptyDescriptionInstallsNothing)
{
    CComThreadScope com;
    InstallErrorInfo(L"stale", L"", 0);
    CVorlException e(L"");
    EXPECT_EQ(e.ReportToCOM(true), E_VORL_FAIL);
    EXPECT_FALSE(TakeErrorInfo().present);
}

} // namespace
