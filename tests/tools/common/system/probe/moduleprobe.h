// Where the tests find the module they load and free themselves.
#pragma once

#include <atlstr.h>

namespace TestSupport {

// The probe module next to the test program.
CStringW ModuleProbePath();

} // namespace TestSupport
