// The command's failures: one CVorlException whose description is the one line the user reads.
#pragma once

#include <windows.h>

#include <string>

namespace ResampleCommand {

[[noreturn]] void Fail(const std::wstring& message);
// Fails with context, a colon and the text of a failed COM call: the description of the calling
// thread's COM error object when it belongs to hr (a filter's own error text), else the system's.
[[noreturn]] void FailCom(const std::wstring& context, HRESULT hr);
// The text FailCom would append, on one line (line breaks and runs of blanks become one blank).
std::wstring ComErrorText(HRESULT hr);
// The text on one line, trimmed.
std::wstring OneLine(const std::wstring& text);

} // namespace ResampleCommand
