// Reading one entry of a module's string table in one language.
#pragma once

#include <windows.h>
#include <atlstr.h>

namespace Vorlane {
namespace Text {

// The text of string id in the module's string table for exactly that language (language 0:
// the system's default order of languages). Empty when the module, the block of 16 strings or
// the entry is missing, and for an entry of length 0. A malformed block is read no further
// than its end.
CStringW FindStringInModule(HMODULE module, UINT id, LANGID language);

} // namespace Text
} // namespace Vorlane
