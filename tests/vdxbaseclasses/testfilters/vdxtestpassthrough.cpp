// The framework test transform: a CVorlTransformFilter that copies each sample's data unchanged, offers
// its input's type on the output, negotiates buffer sizes through the filter and counts its hooks.
#include "vdxtestfilters.h"

#include "vdxbaseclasses/vorltransformfilter.h"
#include "vdxbaseclasses/vorltransforminputpin.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

class CVdxTestPassThrough final : public CVorlTransformFilter, public IVdxTestTransform
{
public:
    explicit CVdxTestPassThrough(LPUNKNOWN pUnk)
        : CVorlTransformFilter(L"Vdx Test Pass-Through", pUnk, CLSID_VdxTestPassThrough)
    {
        m_bNegotiateAllocator = TRUE;
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        CheckPointer(ppv, E_POINTER);
        // Only the test interface is answered here. GetInterface adds the reference that the
        // caller must release.
        if (riid == IID_IVdxTestTransform)
            return GetInterface(static_cast<IVdxTestTransform*>(this), ppv);
        return CVorlTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    LPAMOVIESETUP_FILTER GetSetupData() override
    {
        // The cast only fits the non-const return type; the setup data is a const object and must
        // not be written through this pointer.
        return const_cast<LPAMOVIESETUP_FILTER>(&g_VdxTestPassThroughSetup);
    }

    HRESULT CheckInputType(const CMediaType* pmt) override { return pmt->IsValid() ? S_OK : S_FALSE; }
    HRESULT CheckOutputType(const CMediaType* pmt) override { return pmt->IsValid() ? S_OK : S_FALSE; }
    // Transform converts nothing, so both sides must carry the same type. CMediaType's comparison
    // covers major type, subtype, format type and format block, not the sample size.
    HRESULT CheckTransform(const CMediaType* pmtIn, const CMediaType* pmtOut) override
    {
        return *pmtIn == *pmtOut ? S_OK : S_FALSE;
    }
    // Position 0 is the type the input pin currently has; any higher position ends the
    // enumeration, and a negative one is an error.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        return pmt->Set(InputPin()->CurrentMediaType());
    }
    HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) override
    {
        ++m_counts.setMediaType;
        return S_OK;
    }
    HRESULT StartStreaming() override
    {
        ++m_counts.startStreaming;
        return S_OK;
    }
    HRESULT StopStreaming() override
    {
        ++m_counts.stopStreaming;
        return S_OK;
    }
    // Copies the data only; times and flags are not touched here. The call is counted first, so
    // transforms includes calls that fail.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override
    {
        ++m_counts.transforms;
        BYTE* pSource = nullptr;
        BYTE* pTarget = nullptr;
        HRESULT hr = pIn->GetPointer(&pSource);
        if (SUCCEEDED(hr))
            hr = pOut->GetPointer(&pTarget);
        if (FAILED(hr))
            return hr;
        const long length = pIn->GetActualDataLength();
        // Checked against the output buffer's capacity before copying: 300 bytes for a 256-byte
        // buffer return VFW_E_BUFFER_OVERFLOW with nothing written.
        if (length > pOut->GetSize())
            return VFW_E_BUFFER_OVERFLOW;
        std::memcpy(pTarget, pSource, static_cast<size_t>(length));
        // The output buffer may be larger than the data, so the length tells downstream how many
        // bytes count: 100 bytes in a 256-byte buffer are passed on as 100.
        return pOut->SetActualDataLength(length);
    }

    // The counters are read one after another, so a call made during streaming can mix values from
    // slightly different moments.
    STDMETHODIMP GetCounts(VdxTestTransformCounts* pCounts) override
    {
        CheckPointer(pCounts, E_POINTER);
        *pCounts = {m_counts.startStreaming, m_counts.stopStreaming, m_counts.transforms, m_counts.setMediaType};
        return S_OK;
    }

private:
    // Atomic because the hooks can run on a streaming thread while a test reads the counts from
    // its own.
    struct Counts
    {
        std::atomic<long> startStreaming{0};
        std::atomic<long> stopStreaming{0};
        std::atomic<long> transforms{0};
        std::atomic<long> setMediaType{0};
    } m_counts;
};

} // namespace

// The new object starts with a reference count of zero, so a direct caller has to AddRef it before
// use.
CUnknown* CALLBACK CreateVdxTestPassThrough(LPUNKNOWN pUnk, HRESULT* phr)
{
    auto* pFilter = new (std::nothrow) CVdxTestPassThrough(pUnk);
    if (phr != nullptr)
        *phr = pFilter != nullptr ? S_OK : E_OUTOFMEMORY;
    return pFilter;
}
