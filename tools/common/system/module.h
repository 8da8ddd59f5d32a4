// The modules loaded in the process: a list taken at load and refreshed on demand, and their names.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <vector>

namespace Vorlane {
namespace Module {

// A copy of the cached list of loaded modules, in the platform's enumeration order. The list is
// taken on first use and again only when refresh is true.
std::vector<HMODULE> GetCachedModuleHandles(bool refresh);

// The module's full file name (at most 259 characters); empty for a module unloaded since its handle
// was taken. A handle of a module mapped as data file or image resource fails a check.
CStringW GetModuleFilename(HMODULE hModule);

// The compacted file name of each module, in order.
std::vector<CStringW> GetCompactModuleNames(const std::vector<HMODULE>& modules);

// Takes the first module list while the component loads; failures are dropped (the next
// GetCachedModuleHandles takes the list then).
struct ModuleListPrimer
{
    ModuleListPrimer();
};

} // namespace Module
} // namespace Vorlane
