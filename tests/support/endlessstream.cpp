#include "tests/support/endlessstream.h"

#include <utility>

namespace TestSupport {

CEndlessStream::CEndlessStream(std::wstring lead, wchar_t repeated) : m_lead(std::move(lead)), m_repeated(repeated)
{
}

STDMETHODIMP CEndlessStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead != nullptr)
        *pcbRead = 0;
    if (m_position + cb > kCapBytes)
        return E_ABORT;
    BYTE* out = static_cast<BYTE*>(pv);
    for (ULONG i = 0; i < cb; ++i, ++m_position) {
        const size_t unitIndex = static_cast<size_t>(m_position / 2);
        const wchar_t unit = unitIndex < m_lead.size() ? m_lead[unitIndex] : m_repeated;
        out[i] = static_cast<BYTE>(m_position % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    if (pcbRead != nullptr)
        *pcbRead = cb;
    return S_OK;
}

} // namespace TestSupport
