// What the tests of the framework component share: COM for the test process, an owning interface
// pointer, creation by class id and calls through an interface's table by position.
#pragma once

#include <objbase.h>
#include <strmif.h>

#include <gtest/gtest.h>

#include <utility>

namespace ComTest {

// Holds one reference; released when it goes.
template <typename T>
class Ptr
{
public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    Ptr(Ptr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Ptr& operator=(Ptr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ~Ptr() { Reset(); }

    void Reset()
    {
        if (m_p != nullptr)
            std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** Out() { Reset(); return &m_p; }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Detach() { return std::exchange(m_p, nullptr); }

private:
    T* m_p = nullptr;
};

template <typename T, typename From>
Ptr<T> Query(From* object, REFIID iid)
{
    Ptr<T> result;
    EXPECT_EQ(object->QueryInterface(iid, result.OutVoid()), S_OK);
    return result;
}

template <typename T>
Ptr<T> Create(REFCLSID clsid, REFIID iid)
{
    Ptr<T> result;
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
Ptr<IMemAllocator> CreateAllocator(LONG count = 0, LONG size = 0);

// DllCanUnloadNow of the loaded component: S_OK when none of its objects lives.
HRESULT ComponentCanUnloadNow();

} // namespace ComTest
