// What the tests of the framework component share: COM for the test process, the tests' interface
// pointer, creation by class id and calls through an interface's table by position.
#pragma once

#include "tests/support/comref.h"

#include <objbase.h>
#include <strmif.h>

#include <gtest/gtest.h>

namespace ComTest {

template <typename T, typename From>
ComRef<T> Query(From* object, REFIID iid)
{
    ComRef<T> result;
    EXPECT_EQ(object->QueryInterface(iid, result.OutVoid()), S_OK);
    return result;
}

template <typename T>
ComRef<T> Create(REFCLSID clsid, REFIID iid)
{
    ComRef<T> result;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, result.OutVoid()), S_OK);
    return result;
}

// Calls the method at a position of the interface's table, as a caller that knows only positions does.
template <typename... Args>
HRESULT CallAt(void* iface, int position, Args... args)
{
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    void** table = *static_cast<void***>(iface);
    return reinterpret_cast<Method>(table[position])(iface, args...);
}

// A framework sample allocator; committed with count buffers of size bytes when count is not 0.
ComRef<IMemAllocator> CreateAllocator(LONG count = 0, LONG size = 0);

// DllCanUnloadNow of the loaded component: S_OK when none of its objects lives.
HRESULT ComponentCanUnloadNow();

} // namespace ComTest
