// Stand-in for the parts of ATL's atlbase.h the product uses: the COM smart pointer, the BSTR
// owner, the registry key owner and the module's resource instance.
#pragma once

#include "atlexcept.h"

#include <oleauto.h>
#include <unknwn.h>

#include <memory>
#include <utility>

namespace ATL {

// Owns one reference to a COM interface.
template <class T>
class CComPtr
{
public:
    CComPtr() noexcept = default;
    CComPtr(T* pointer) noexcept : p(pointer)
    {
        if (p != nullptr)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* pointer) noexcept
    {
        if (pointer != nullptr)
            pointer->AddRef();
        T* old = p;
        p = pointer;
        if (old != nullptr)
            old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // For out-parameters: the pointer must be empty, so that no reference is lost.
    T** operator&()
    {
        if (p != nullptr)
            AtlThrow(E_UNEXPECTED);
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }

    void Release() noexcept
    {
        T* old = p;
        p = nullptr;
        if (old != nullptr)
            old->Release();
    }
    // Takes over a reference the caller owns.
    void Attach(T* pointer) noexcept
    {
        Release();
        p = pointer;
    }
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    HRESULT CopyTo(T** target) const noexcept
    {
        if (target == nullptr)
            return E_POINTER;
        *target = p;
        if (p != nullptr)
            p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** target) const noexcept
    {
        if (target == nullptr)
            return E_POINTER;
        if (p == nullptr)
            return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(target));
    }

    T* p = nullptr;
};

// Owns one BSTR.
class CComBSTR
{
public:
    CComBSTR() noexcept = default;
    CComBSTR(const wchar_t* text) : m_str(nullptr)
    {
        if (text != nullptr) {
            m_str = ::SysAllocString(text);
            if (m_str == nullptr)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR(const CComBSTR& other) : m_str(nullptr)
    {
        if (other.m_str != nullptr) {
            m_str = ::SysAllocStringLen(other.m_str, ::SysStringLen(other.m_str));
            if (m_str == nullptr)
                AtlThrow(E_OUTOFMEMORY);
        }
    }
    CComBSTR& operator=(const CComBSTR& other)
    {
        if (this != std::addressof(other)) {
            CComBSTR copy(other);
            std::swap(m_str, copy.m_str);
        }
        return *this;
    }
    ~CComBSTR() { ::SysFreeString(m_str); }

    operator BSTR() const noexcept { return m_str; }
    // For out-parameters: the string must be empty, so that nothing is lost.
    BSTR* operator&()
    {
        if (m_str != nullptr)
            AtlThrow(E_UNEXPECTED);
        return &m_str;
    }
    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    void Empty() noexcept
    {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }

    BSTR m_str = nullptr;
};

// Owns one open registry key. Results are Win32 error codes, as in ATL.
class CRegKey
{
public:
    CRegKey() noexcept = default;
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    ~CRegKey() { Close(); }

    operator HKEY() const noexcept { return m_hKey; }

    LONG Open(HKEY parent, const wchar_t* keyName, REGSAM access = KEY_READ | KEY_WRITE) noexcept
    {
        HKEY key = nullptr;
        const LONG result = ::RegOpenKeyExW(parent, keyName, 0, access, &key);
        if (result == ERROR_SUCCESS) {
            Close();
            m_hKey = key;
        }
        return result;
    }
    LONG Close() noexcept
    {
        LONG result = ERROR_SUCCESS;
        if (m_hKey != nullptr) {
            result = ::RegCloseKey(m_hKey);
            m_hKey = nullptr;
        }
        return result;
    }
    // A REG_SZ or REG_EXPAND_SZ value (not expanded). chars: the buffer's size in characters on
    // entry, the size read (with the terminating zero) on return. A value that is not a whole
    // number of characters ending with a zero is ERROR_INVALID_DATA.
    LONG QueryStringValue(const wchar_t* valueName, wchar_t* value, ULONG* chars) noexcept
    {
        if (chars == nullptr)
            return ERROR_INVALID_PARAMETER;
        const ULONG capacity = *chars;
        DWORD type = 0;
        DWORD bytes = capacity * sizeof(wchar_t);
        const LONG result = ::RegQueryValueExW(m_hKey, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
        *chars = bytes / sizeof(wchar_t);
        if (result != ERROR_SUCCESS)
            return result;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return ERROR_INVALID_DATA;
        if (value != nullptr) {
            if (bytes == 0) {
                if (capacity > 0)
                    value[0] = L'\0';
            } else if (bytes % sizeof(wchar_t) != 0 || value[bytes / sizeof(wchar_t) - 1] != L'\0') {
                return ERROR_INVALID_DATA;
            }
        }
        return ERROR_SUCCESS;
    }
    // Sub-key name at index; nameChars: buffer size in characters on entry, the name's length on return.
    LONG EnumKey(DWORD index, wchar_t* name, DWORD* nameChars) noexcept
    {
        return ::RegEnumKeyExW(m_hKey, index, name, nameChars, nullptr, nullptr, nullptr, nullptr);
    }

    HKEY m_hKey = nullptr;
};

// The module's resource instance: the module (DLL or EXE) that holds this code.
class CAtlBaseModule
{
public:
    HINSTANCE GetHInstanceAt(int index) const noexcept;
    HINSTANCE GetModuleInstance() const noexcept { return GetHInstanceAt(0); }
    HINSTANCE GetResourceInstance() const noexcept { return GetHInstanceAt(0); }
};

extern CAtlBaseModule _AtlBaseModule;

} // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
