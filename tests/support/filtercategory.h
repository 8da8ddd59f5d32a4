// What the system device enumerator lists in a filter category, as the applications find a filter.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct CategoryEntry
{
    std::wstring friendlyName;
    std::wstring clsid;       // registry text, "{...}"
    std::wstring shortName;   // empty when the entry has none
    DWORD merit = 0;          // from the entry's filter data; 0 without one
};

// Every entry of the category; COM must be initialised on the thread.
std::vector<CategoryEntry> EnumerateCategory(REFCLSID category);

// The entry with the class id, or null.
const CategoryEntry* FindEntry(const std::vector<CategoryEntry>& entries, REFCLSID clsid);

// HKEY_CLASSES_ROOT\<keyName> value valueName as text, "<missing>" when it cannot be read.
std::wstring ReadClassesRootString(const std::wstring& keyName, const wchar_t* valueName);
// Whether HKEY_CLASSES_ROOT\<keyName> exists.
bool ClassesRootKeyExists(const std::wstring& keyName);

std::wstring GuidText(REFGUID guid);

} // namespace TestSupport
