// A memory stream for the load fuzzing that can also misbehave: from a chosen byte on, Read fails
// with a chosen code, or delivers fewer bytes than asked with S_OK or S_FALSE.
#pragma once

#include "tests/support/teststream.h"

#include <vector>

namespace Soak {

class CFaultyStream final : public TestSupport::CTestStream
{
public:
    enum Fault { None, FailsAt, ShortAt };
    CFaultyStream(std::vector<BYTE> bytes, Fault fault, size_t at, HRESULT code);

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

    const std::vector<BYTE>& Written() const { return m_written; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<BYTE> m_written;
    size_t m_position = 0;
    Fault m_fault;
    size_t m_at;
    HRESULT m_code;
};

} // namespace Soak
