// A memory stream for the load fuzzing that can also misbehave: from a chosen byte on, Read fails
// with a chosen code, or delivers fewer bytes than asked with S_OK or S_FALSE.
#pragma once

#include <objidl.h>

#include <vector>

namespace Soak {

class CFaultyStream final : public IStream
{
public:
    enum Fault { None, FailsAt, ShortAt };
    CFaultyStream(std::vector<BYTE> bytes, Fault fault, size_t at, HRESULT code);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }   // lives on the case's stack
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

    const std::vector<BYTE>& Written() const { return m_written; }
    ULONG References() const { return m_refs; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<BYTE> m_written;
    size_t m_position = 0;
    Fault m_fault;
    size_t m_at;
    HRESULT m_code;
    ULONG m_refs = 1;
};

} // namespace Soak
