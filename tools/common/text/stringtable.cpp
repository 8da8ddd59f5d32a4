/*
 * Finds one string by walking the length-prefixed entries of its resource block, and gives an
 * empty text when a step fails.
 */
#include "tools/common/text/stringtable.h"

namespace Vorlane {
namespace Text {

CStringW FindStringInModule(HMODULE module, UINT id, LANGID language)
{
    // FindResourceExW would take a null module for the process's executable.
    if (module == nullptr || id > 0xFFFF)
        return CStringW();
    // Strings are stored in blocks of 16, each entry a length followed by that many characters.
    HRSRC block = ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (block == nullptr)
        return CStringW();
    HGLOBAL loaded = ::LoadResource(module, block);
    const DWORD size = ::SizeofResource(module, block);
    const WCHAR* entry = loaded == nullptr ? nullptr : static_cast<const WCHAR*>(::LockResource(loaded));
    if (entry == nullptr)
        return CStringW();
    const WCHAR* const end = entry + size / sizeof(WCHAR);
    // Id 37 lies in block 3 behind five entries; an empty entry still takes up its length word.
    for (UINT skip = id % 16; skip > 0 && entry < end; --skip)
        entry += 1 + *entry;
    if (entry >= end)
        return CStringW();
    const int length = *entry;
    if (length == 0 || entry + 1 + length > end)
        return CStringW();
    // Entries need not end in a null, so the length is passed.
    return CStringW(entry + 1, length);
}

} // namespace Text
} // namespace Vorlane
