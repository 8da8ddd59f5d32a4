// The resample filter behind a framework source pin, as a graph connects it, and an output allocator
// whose grant a test chooses: for the buffer decision, which the output pin asks of the filter.
#pragma once

#include "tests/include/prerollchain.h"
#include "tests/transform filter/vdxresample/resamplefilter.h"
#include "tests/vdxbaseclasses/frameworkfixture.h"

namespace ResampleTest {

// The source's buffers for the filter's input: 64 bytes, 32 samples of 16 bits.
constexpr long kInputBufferBytes = 64;

class ResampleChain
{
public:
    ResampleChain();
    ~ResampleChain();
    // Source to filter with 16-bit PCM mono at 48000 per second.
    HRESULT ConnectInput();
    // Source to filter with the type given.
    HRESULT ConnectInput(const CMediaType& type);
    // Filter to the recording sink with the filter's first offered output type, or the type given.
    HRESULT ConnectOutput(const AM_MEDIA_TYPE* pType = nullptr);
    HRESULT Start();
    // Delivers the bytes (at most one source buffer) from the source pin, as one sample with the flags.
    HRESULT Send(const void* data, size_t bytes, bool discontinuity, bool streamEnd, bool recordStart = false);

    FrameworkTest::Owned<FrameworkTest::CTestFilter> source;
    FrameworkTest::Owned<CStateResample> filter;
    FrameworkTest::Owned<PrerollTest::CRecordingSink> sink;
};

// An allocator that records what it is asked and grants that, or more buffers, or a larger size
// rounded up to 512 bytes, or fails.
class CGrantingAllocator : public CUnknown, public IMemAllocator
{
public:
    enum Grant { Exactly, MoreBuffers, RoundedSize, Failing };
    explicit CGrantingAllocator(Grant grant) : CUnknown(L"Granting allocator", nullptr), m_grant(grant) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }

    ALLOCATOR_PROPERTIES m_asked = {};
    int m_calls = 0;

private:
    Grant m_grant;
};

} // namespace ResampleTest
