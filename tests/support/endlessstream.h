// A stream of the tests' own for a reader that must stop by itself: Read gives a lead text, then one
// wide character again and again, and counts the bytes it gave.
#pragma once

#include "tests/support/teststream.h"

#include <string>

namespace TestSupport {

class CEndlessStream final : public CTestStream
{
public:
    // Far beyond any bound a reader of these tests has. Past it Read fails with E_ABORT, so that a
    // reader without a bound fails its test instead of hanging it.
    static constexpr ULONGLONG kCapBytes = 1u << 22;

    CEndlessStream(std::wstring lead, wchar_t repeated);

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

    ULONGLONG BytesRead() const { return m_position; }

private:
    std::wstring m_lead;
    wchar_t m_repeated;
    ULONGLONG m_position = 0;
};

} // namespace TestSupport
