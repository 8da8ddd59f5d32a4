/*
 * Serves a fixed byte vector through Read and triggers the chosen fault on the first read that
 * would pass m_at. Only delivered bytes advance m_position, so a failed read fails again when
 * repeated. Write collects into a separate vector, so written bytes never come back through Read.
 */
#include "tests/transform filter/vdxresample/soak/faultystream.h"

#include <algorithm>
#include <cstring>

namespace Soak {

CFaultyStream::CFaultyStream(std::vector<BYTE> bytes, Fault fault, size_t at, HRESULT code)
    : m_bytes(std::move(bytes)), m_fault(fault), m_at(at), m_code(code)
{
}

STDMETHODIMP CFaultyStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    size_t count = std::min<size_t>(cb, m_bytes.size() - std::min(m_position, m_bytes.size()));
    HRESULT hr = count < cb ? S_FALSE : S_OK;
    // A read ending exactly at m_at is still normal. With m_at 30, position 28 and cb 4, ShortAt
    // delivers 2 bytes, FailsAt none.
    if (m_fault != None && m_position + count > m_at) {
        const size_t before = m_at > m_position ? m_at - m_position : 0;
        if (m_fault == FailsAt) {
            if (pcbRead != nullptr)
                *pcbRead = 0;
            return m_code;
        }
        count = before;
        hr = m_code;   // S_OK or S_FALSE: the stream claims success with fewer bytes
    }
    std::memcpy(pv, m_bytes.data() + m_position, count);
    m_position += count;
    if (pcbRead != nullptr)
        *pcbRead = static_cast<ULONG>(count);
    return hr;
}

STDMETHODIMP CFaultyStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    const BYTE* p = static_cast<const BYTE*>(pv);
    m_written.insert(m_written.end(), p, p + cb);
    if (pcbWritten != nullptr)
        *pcbWritten = cb;
    return S_OK;
}

} // namespace Soak
