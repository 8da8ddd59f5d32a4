// The set of key-name constants that one source file of the component builds from the shared header,
// reachable from outside so that the sets of the two including files can be compared.
#pragma once

#include <atlstr.h>

#include <string>
#include <vector>

namespace KeyNameConstants {

struct KeyNameSet
{
    std::vector<const CStringW*> strings;         // the CStringW constants, in definition order
    std::vector<const std::wstring*> wideStrings; // the std::wstring constants that follow them
};

// The sets of the two source files that include the shared header.
const KeyNameSet& GetFirstUnitKeyNames();
const KeyNameSet& GetSecondUnitKeyNames();

} // namespace KeyNameConstants
