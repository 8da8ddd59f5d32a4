// Expects a failed engine check: E_VORL_ASSERTION with the condition text and the reported location.
#pragma once

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <string>

namespace EngineTest {

inline std::wstring Location(const std::wstring& function, const std::wstring& file, int line)
{
    return L"Function: '" + function + L"()'   \nFile: '" + file + L"'   \nLine: " + std::to_wstring(line);
}

template <typename Call>
void ExpectCheckFailure(Call&& call, const std::wstring& condition, const std::wstring& function,
                        const std::wstring& file, int line)
{
    try {
        call();
        ADD_FAILURE() << "no exception for " << TestSupport::Utf8(condition.c_str());
    } catch (Vorlane::CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_EQ(e.GetDescription(), CStringW((L"This condition is false:\n\n   '" + condition + L"'").c_str()));
        EXPECT_EQ(e.GetSource(), Location(function, file, line));
    }
}

// A check whose explanation follows the condition; only the start of the description is compared.
template <typename Call>
void ExpectExplainedCheckFailure(Call&& call, const std::wstring& condition)
{
    try {
        call();
        ADD_FAILURE() << "no exception for " << TestSupport::Utf8(condition.c_str());
    } catch (Vorlane::CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        const std::wstring start = L"This condition is false:\n\n   '" + condition + L"'\n\nExplanation: ";
        EXPECT_EQ(std::wstring(e.GetDescription().GetString()).substr(0, start.size()), start);
    }
}

} // namespace EngineTest
