/*
 * Builds the probe's path from the program's own directory, so the working directory does not
 * matter.
 */
#include "tests/tools/common/system/probe/moduleprobe.h"

#include <windows.h>

namespace TestSupport {

CStringW ModuleProbePath()
{
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    CStringW path(program);
    // Adding 1 keeps the backslash.
    return path.Left(path.ReverseFind(L'\\') + 1) + L"vorltools_probe.dll";
}

} // namespace TestSupport
