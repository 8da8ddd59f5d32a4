// Stand-in for ATL's wide string class CStringW, as far as the product uses it.
// Storage failures throw CAtlException(E_OUTOFMEMORY), as ATL's string does.
#pragma once

#include "atlexcept.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace ATL {

namespace Detail {

// Allocator of the string storage: reports exhaustion the way ATL does.
template <class T>
struct CAtlStringAllocator
{
    using value_type = T;

    CAtlStringAllocator() noexcept = default;
    // basic_string may rebind its allocator to another element type, which needs this conversion;
    // there is no state to carry over.
    template <class U>
    CAtlStringAllocator(const CAtlStringAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        // The limit is in bytes: 2-byte characters stop at 0x3FFFFFFF elements, terminator
        // included. This also keeps every length within the range of int, on which the casts in
        // CStringW rely.
        if (count > static_cast<std::size_t>(0x7FFFFFFF) / sizeof(T))
            AtlThrow(E_OUTOFMEMORY);
        void* memory = std::malloc(count * sizeof(T));
        if (memory == nullptr)
            AtlThrow(E_OUTOFMEMORY);
        return static_cast<T*>(memory);
    }
    // Memory comes from malloc, so free is its only valid partner; the element count is not
    // needed.
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    // All instances are equal, so storage obtained through one may be freed through another, which
    // lets moves and swaps hand over the buffer itself.
    template <class U>
    bool operator==(const CAtlStringAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const CAtlStringAllocator<U>&) const noexcept { return false; }
};

} // namespace Detail

// A value type: each string owns its characters, and a copy duplicates them. The length is
// counted, so a zero may stand inside the text, but Compare and the pointer overloads read only up
// to the first one.
class CStringW
{
public:
    using XCHAR = wchar_t;
    using PXSTR = wchar_t*;
    using PCXSTR = const wchar_t*;

    CStringW() = default;
    CStringW(const CStringW&) = default;
    CStringW(CStringW&&) noexcept = default;
    CStringW& operator=(const CStringW&) = default;
    CStringW& operator=(CStringW&&) noexcept = default;

    // Implicit, so a literal can be passed where a CStringW is expected; a null pointer gives an
    // empty string.
    CStringW(const wchar_t* text) { Assign(text); }
    CStringW(const wchar_t* text, int length);
    // 8-bit text, converted with the thread's ANSI code page.
    CStringW(const char* text) { AssignNarrow(text); }
    // Explicit, so a lone character does not turn into a string unnoticed. A repeat of zero or
    // less gives an empty string.
    explicit CStringW(wchar_t ch, int repeat = 1);

    CStringW& operator=(const wchar_t* text) { Assign(text); return *this; }
    CStringW& operator=(const char* text) { AssignNarrow(text); return *this; }
    CStringW& operator=(wchar_t ch) { m_text.assign(1, ch); return *this; }

    int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    void Empty() noexcept { m_text.clear(); }

    const wchar_t* GetString() const noexcept { return m_text.c_str(); }
    // Never null, even for an empty string, and valid only until the string is next changed.
    // Variadic calls such as Format do not apply this conversion, so pass GetString() for %s.
    operator const wchar_t*() const noexcept { return m_text.c_str(); }
    wchar_t GetAt(int index) const;
    wchar_t operator[](int index) const { return GetAt(index); }

    // Buffer access: the caller may write up to the length asked for, then ReleaseBuffer
    // sets the length (-1: up to the first zero).
    wchar_t* GetBuffer() { return m_text.data(); }
    wchar_t* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // printf-style formatting with the runtime library's wide conventions (%s reads a wide text).
    void __cdecl Format(const wchar_t* format, ...);
    // The caller still owns args and must call va_end; its value must not be read again after this
    // call.
    void FormatV(const wchar_t* format, va_list args);
    void __cdecl AppendFormat(const wchar_t* format, ...);
    void AppendFormatV(const wchar_t* format, va_list args);

    int Compare(const wchar_t* text) const noexcept;

    // Appends by counted length, so zeros inside text are carried over, whereas the pointer
    // overload below stops at the first zero and ignores null.
    CStringW& operator+=(const CStringW& text) { m_text.append(text.m_text); return *this; }
    CStringW& operator+=(const wchar_t* text);
    CStringW& operator+=(wchar_t ch) { m_text.push_back(ch); return *this; }

    // Positions are zero-based; -1 when not found.
    int Find(wchar_t ch, int start = 0) const noexcept;
    int Find(const wchar_t* text, int start = 0) const noexcept;
    int ReverseFind(wchar_t ch) const noexcept;

    CStringW Left(int count) const;
    CStringW Mid(int first) const;
    CStringW Mid(int first, int count) const;


    friend CStringW operator+(const CStringW& left, const CStringW& right);
    friend CStringW operator+(const CStringW& left, const wchar_t* right);
    friend CStringW operator+(const wchar_t* left, const CStringW& right);
    friend CStringW operator+(const CStringW& left, wchar_t right);

private:
    using Storage = std::basic_string<wchar_t, std::char_traits<wchar_t>, Detail::CAtlStringAllocator<wchar_t>>;

    void Assign(const wchar_t* text);
    void AssignNarrow(const char* text);

    // Its size excludes the terminating zero. Between GetBuffer and ReleaseBuffer it is the size
    // of the buffer, not of the text written.
    Storage m_text;
};

inline bool operator==(const CStringW& left, const CStringW& right) noexcept { return left.Compare(right) == 0; }
// A null right compares as an empty text, so an empty string equals a null pointer.
inline bool operator==(const CStringW& left, const wchar_t* right) noexcept { return left.Compare(right) == 0; }
inline bool operator==(const wchar_t* left, const CStringW& right) noexcept { return right.Compare(left) == 0; }
inline bool operator!=(const CStringW& left, const CStringW& right) noexcept { return left.Compare(right) != 0; }
inline bool operator!=(const CStringW& left, const wchar_t* right) noexcept { return left.Compare(right) != 0; }
inline bool operator!=(const wchar_t* left, const CStringW& right) noexcept { return right.Compare(left) != 0; }
// Orders by character value, with case significant and no regard to language: "Z" (90) comes
// before "a" (97).
inline bool operator<(const CStringW& left, const CStringW& right) noexcept { return left.Compare(right) < 0; }

} // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
