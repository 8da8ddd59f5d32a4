// Path helpers over the wide string class, built on the shell's path functions.
// Each returns a new text and leaves its argument unchanged, except CompactPathInPlace.
#pragma once

#include <windows.h>
#include <atlstr.h>

namespace Vorlane {
namespace Path {

// Lower-cased by the runtime library (depends on the runtime's locale).
CStringW ToLower(const CStringW& text);
// A backslash appended unless the path already ends with one.
CStringW AddBackslash(const CStringW& path);
// The part after the last directory separator.
CStringW FindFileName(const CStringW& path);
CStringW RemoveExtension(const CStringW& path);
// The file name without directory and extension.
CStringW FileTitle(const CStringW& path);
// At most 109 characters, shortened with an ellipsis.
CStringW CompactPath(const CStringW& path);
// Returns what the shell returned.
BOOL CompactPathInPlace(CStringW& path);
// "dll" and ".dll" both give the extension ".dll"; the empty extension gives ".".
CStringW RenameExtension(const CStringW& path, const CStringW& extension);

} // namespace Path
} // namespace Vorlane
