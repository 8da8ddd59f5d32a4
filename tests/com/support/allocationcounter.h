// Counts the allocations of the whole test program: the program replaces the global operator new.
#pragma once

#include <cstddef>

namespace EngineTest {

size_t AllocationCount();

} // namespace EngineTest
