/*
 * Replaces the program's global new and delete so that allocations on one thread can be made to
 * fail while a CFailingAllocations object exists.
 */
#include "failingallocations.h"

#include <cstdlib>
#include <new>

namespace {

// One flag per thread, so other threads keep allocating normally.
thread_local bool t_failAllocations = false;

void* Allocate(size_t size)
{
    // A request for zero bytes takes one, because new must return a non-null pointer and malloc(0)
    // may not.
    if (!t_failAllocations)
        if (void* memory = std::malloc(size == 0 ? 1 : size))
            return memory;
    throw std::bad_alloc();
}

} // namespace

CFailingAllocations::CFailingAllocations()
{
    t_failAllocations = true;
}

CFailingAllocations::~CFailingAllocations()
{
    t_failAllocations = false;
}

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// Memory comes from malloc, so each form of delete has to use free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
