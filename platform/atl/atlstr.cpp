/*
 * Builds, formats, searches and slices a counted wide text held in one std::basic_string, m_text.
 * The formatting calls end in AppendFormatV, which measures before it writes, and the slicing
 * calls end in the two-argument Mid, which clamps its range and builds a new string. Some bad
 * arguments throw CAtlException(E_INVALIDARG), while others are clamped, read as an empty text or
 * answered with -1. A writer who calls GetBuffer must call ReleaseBuffer before using the length
 * again.
 */
#include "atlstr.h"

#include <cwchar>
#include <stdio.h>

namespace ATL {

namespace {

void ThrowInvalidIndex()
{
    AtlThrow(E_INVALIDARG);
}

} // namespace

CStringW::CStringW(const wchar_t* text, int length)
{
    if (length < 0)
        AtlThrow(E_INVALIDARG);
    // A null text is accepted only with length 0; the count decides how much is copied, so zeros
    // inside the text are kept.
    if (length > 0) {
        if (text == nullptr)
            AtlThrow(E_INVALIDARG);
        m_text.assign(text, static_cast<std::size_t>(length));
    }
}

CStringW::CStringW(wchar_t ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<std::size_t>(repeat), ch);
}

void CStringW::Assign(const wchar_t* text)
{
    if (text == nullptr)
        m_text.clear();
    else
        m_text.assign(text);
}

void CStringW::AssignNarrow(const char* text)
{
    if (text == nullptr || *text == '\0') {
        m_text.clear();
        return;
    }
    // With a source length of -1 the count includes the terminating zero: "abc" gives 4, and the
    // resize below trims the text to 3.
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        AtlThrowLastWin32();
    Storage converted(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, converted.data(), length) != length)
        AtlThrowLastWin32();
    converted.resize(static_cast<std::size_t>(length - 1));
    // The swap comes after both conversions succeed, so a throw above leaves the old text in
    // place.
    m_text.swap(converted);
}

wchar_t CStringW::GetAt(int index) const
{
    // The index of the terminating zero, equal to the length, is refused too.
    if (index < 0 || index >= GetLength())
        ThrowInvalidIndex();
    return m_text[static_cast<std::size_t>(index)];
}

wchar_t* CStringW::GetBuffer(int minLength)
{
    if (minLength < 0)
        AtlThrow(E_INVALIDARG);
    // The buffer only grows, and the text already there is kept. On a 3-character string
    // GetBuffer(10) makes the length 10 until ReleaseBuffer sets it.
    if (static_cast<std::size_t>(minLength) > m_text.size())
        m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

void CStringW::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::wcslen(m_text.c_str()));
    if (static_cast<std::size_t>(newLength) > m_text.size())
        AtlThrow(E_INVALIDARG);
    m_text.resize(static_cast<std::size_t>(newLength));
}

void __cdecl CStringW::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CStringW::FormatV(const wchar_t* format, va_list args)
{
    m_text.clear();
    AppendFormatV(format, args);
}

void __cdecl CStringW::AppendFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CStringW::AppendFormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr)
        AtlThrow(E_INVALIDARG);
    // The runtime library counts first, then writes into a buffer of exactly that length.
    va_list counting;
    // Counting uses up a va_list, so it runs on a copy and args stays fresh for the writing pass.
    va_copy(counting, args);
    const int length = ::_vscwprintf(format, counting);
    va_end(counting);
    if (length <= 0)
        return;
    const std::size_t oldLength = m_text.size();
    // One extra character makes room for the terminator the runtime writes. Appending 5 characters
    // to 3 resizes to 9, and the last resize trims to 8; a failed write goes back to 3.
    m_text.resize(oldLength + static_cast<std::size_t>(length) + 1);
    const int written = ::_vsnwprintf(m_text.data() + oldLength, static_cast<std::size_t>(length) + 1, format, args);
    m_text.resize(oldLength + static_cast<std::size_t>(written < 0 ? 0 : (written > length ? length : written)));
}

int CStringW::Compare(const wchar_t* text) const noexcept
{
    return std::wcscmp(m_text.c_str(), text == nullptr ? L"" : text);
}

CStringW& CStringW::operator+=(const wchar_t* text)
{
    if (text != nullptr)
        m_text.append(text);
    return *this;
}

int CStringW::Find(wchar_t ch, int start) const noexcept
{
    if (start < 0 || static_cast<std::size_t>(start) >= m_text.size())
        return -1;
    const std::size_t at = m_text.find(ch, static_cast<std::size_t>(start));
    return at == Storage::npos ? -1 : static_cast<int>(at);
}

int CStringW::Find(const wchar_t* text, int start) const noexcept
{
    // Unlike the character search, start may equal the length, where an empty text is found.
    if (text == nullptr || start < 0 || static_cast<std::size_t>(start) > m_text.size())
        return -1;
    const std::size_t at = m_text.find(text, static_cast<std::size_t>(start));
    return at == Storage::npos ? -1 : static_cast<int>(at);
}

int CStringW::ReverseFind(wchar_t ch) const noexcept
{
    const std::size_t at = m_text.rfind(ch);
    return at == Storage::npos ? -1 : static_cast<int>(at);
}

CStringW CStringW::Left(int count) const
{
    if (count < 0)
        count = 0;
    return Mid(0, count);
}

CStringW CStringW::Mid(int first) const
{
    return Mid(first, GetLength());
}

CStringW CStringW::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first >= GetLength())
        return CStringW();
    // Subtracting avoids the overflow that first + count could cause. With length 5, first 3 and
    // count 10, count becomes 2.
    if (count > GetLength() - first)
        count = GetLength() - first;
    return CStringW(m_text.c_str() + first, count);
}

CStringW operator+(const CStringW& left, const CStringW& right)
{
    CStringW result(left);
    result += right;
    return result;
}

CStringW operator+(const CStringW& left, const wchar_t* right)
{
    CStringW result(left);
    result += right;
    return result;
}

CStringW operator+(const wchar_t* left, const CStringW& right)
{
    // A null left becomes an empty string here, so the result is just right.
    CStringW result(left);
    result += right;
    return result;
}

CStringW operator+(const CStringW& left, wchar_t right)
{
    CStringW result(left);
    result += right;
    return result;
}

} // namespace ATL
