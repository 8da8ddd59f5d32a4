// The compiler's function signature reduced to the qualified name the error reports show.
#pragma once

#include <string>

namespace Vorlane {
namespace Exception {
namespace Detail {

// "HRESULT CResampleTransForm<TYPE_IN, TYPE_OUT>::Transform(...) [with TYPE_IN = char; TYPE_OUT = long long int]"
// becomes "CResampleTransForm<char,__int64>::Transform": no return type and parameters, template
// arguments put in without blanks, built-in types in their Windows spelling, "class " before class
// types, "`anonymous-namespace'" for an unnamed namespace. A plain name is returned unchanged.
std::string ReduceFunctionName(const char* signature);

} // namespace Detail
} // namespace Exception
} // namespace Vorlane
