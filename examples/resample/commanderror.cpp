/*
 * Builds the command's one-line failure texts and throws them: FailCom gets its text from
 * ComErrorText, which flattens it with OneLine, and passes the result to Fail.
 */
#include "examples/resample/commanderror.h"

#include "tools/common/diagnostics/vorlexception.h"

#include <cwctype>

namespace ResampleCommand {

void Fail(const std::wstring& message)
{
    throw Vorlane::CVorlException(message.c_str());
}

std::wstring OneLine(const std::wstring& text)
{
    std::wstring line;
    for (wchar_t c : text) {
        if (std::iswspace(c)) {
            // A blank is added only after a non-blank, which drops leading blanks and merges runs:
            // " a\r\n b" becomes "a b".
            if (!line.empty() && line.back() != L' ')
                line.push_back(L' ');
        } else {
            line.push_back(c);
        }
    }
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    return line;
}

std::wstring ComErrorText(HRESULT hr)
{
    // The exception takes the thread's error object when it was set for this code.
    Vorlane::CVorlException error(hr);
    std::wstring text = OneLine(error.GetDescription().GetString());
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    // For E_FAIL this gives "error 0x80004005" without a description, otherwise the description
    // followed by "(0x80004005)".
    return text.empty() ? std::wstring(L"error ") + code : text + L" (" + code + L")";
}

void FailCom(const std::wstring& context, HRESULT hr)
{
    Fail(context + L": " + ComErrorText(hr));
}

} // namespace ResampleCommand
