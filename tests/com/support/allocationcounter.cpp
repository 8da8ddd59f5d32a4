/*
 * Replaces the global operator new and delete with versions over malloc and free, adding one to a
 * shared atomic counter per request. A test reads the counter before and after some code, and the
 * difference is the allocations made meanwhile.
 */
#include "tests/com/support/allocationcounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_allocations{0};

void* CountedAllocation(size_t size)
{
    ++g_allocations;
    // malloc may answer a zero size with null, which would be taken for exhaustion here.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

size_t EngineTest::AllocationCount()
{
    return g_allocations.load();
}

void* operator new(size_t size) { return CountedAllocation(size); }
void* operator new[](size_t size) { return CountedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
