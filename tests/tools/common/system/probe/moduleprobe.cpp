// A module that the tests load and free themselves: it is never in the process's module list at start.
#include <windows.h>

extern "C" __declspec(dllexport) int ModuleProbeMarker()
{
    return 25000;
}
