// The tests' owning interface pointer: holds one reference and releases it at the end of its scope.
#pragma once

#include <unknwn.h>

#include <utility>

template <class T>
class ComRef
{
public:
    ComRef() = default;
    // Takes over the one reference that a new object, or a pointer just AddRef'd, holds.
    static ComRef Adopt(T* p)
    {
        ComRef ref;
        ref.m_p = p;
        return ref;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ~ComRef() { Reset(); }

    void Reset()
    {
        if (m_p != nullptr)
            std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    // For an out parameter: whatever was held is released first.
    T** Out() { Reset(); return &m_p; }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// The count that AddRef and Release report for the object: exact for the tests' own objects.
inline ULONG ReferencesOf(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}
