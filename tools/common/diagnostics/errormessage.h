// The texts of error codes, and the functions behind them.
#pragma once

#include <windows.h>
#include <atlstr.h>

namespace Vorlane {
namespace Exception {

// The system's text for a message id, from the system's tables (module empty) or from the
// named module only; empty when there is none. Trailing line breaks are removed, inserts kept.
CStringW FormatMessageText(DWORD messageId, const CStringW& module);
// The native layer's text of an NTSTATUS value.
CStringW NtStatusMessage(DWORD code);

} // namespace Exception

namespace Text {

// String id of the module at path, in the program's user-interface language, else in the
// neutral language; empty when neither has it.
CStringW LoadStringFromModule(const CStringW& path, UINT id);

} // namespace Text

namespace DotNet {

// HKLM\Software\Microsoft\.NETFramework "InstallRoot"; empty when missing or malformed.
CStringW GetDotNetInstallRoot();
// The install root followed by the last sub-key named like "v<major>.<minor>"; empty without a root.
CStringW GetDotNetFrameworkDirectory();

} // namespace DotNet
} // namespace Vorlane
