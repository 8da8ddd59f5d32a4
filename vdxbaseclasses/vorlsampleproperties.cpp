// CopySampleProperties: the delivered sample takes the times and flags recorded for the received one,
// its media time and its framework property block.
#include "vdxbaseclasses/vorlbasefilter.h"

#include "vdxbaseclasses/vorlinputpin.h"

#include <cstddef>

namespace {

// The leading fields of AM_SAMPLE2_PROPERTIES read from the delivered sample (size, type-specific
// flags, sample flags, actual length) and those written to it (the same and the two times).
constexpr DWORD kReadSize = offsetof(AM_SAMPLE2_PROPERTIES, tStart);
constexpr DWORD kWriteSize = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);

HRESULT CopyTimesAndFlags(const AM_SAMPLE2_PROPERTIES& recorded, IMediaSample* pSampleOut)
{
    IMediaSample2* pSample2 = nullptr;
    if (SUCCEEDED(pSampleOut->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        AM_SAMPLE2_PROPERTIES props = {};
        // Without the sample's own fields nothing is written: its type-change flag and length
        // would be guessed.
        HRESULT hr = pSample2->GetProperties(kReadSize, reinterpret_cast<BYTE*>(&props));
        if (SUCCEEDED(hr)) {
            props.cbData = kWriteSize;
            props.dwTypeSpecificFlags = recorded.dwTypeSpecificFlags;
            props.dwSampleFlags = (recorded.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) |
                                  (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
            props.tStart = recorded.tStart;
            props.tStop = recorded.tStop;
            hr = pSample2->SetProperties(kWriteSize, reinterpret_cast<const BYTE*>(&props));
        }
        pSample2->Release();
        return hr;
    }

    REFERENCE_TIME tStart = recorded.tStart;
    REFERENCE_TIME tStop = recorded.tStop;
    if ((recorded.dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0)
        pSampleOut->SetTime(&tStart, &tStop);
    else
        pSampleOut->SetTime(nullptr, nullptr);
    pSampleOut->SetPreroll((recorded.dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    pSampleOut->SetSyncPoint((recorded.dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    pSampleOut->SetDiscontinuity((recorded.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0);
    return S_OK;
}

void CopyMediaTime(IMediaSample* pSampleIn, IMediaSample* pSampleOut)
{
    LONGLONG start = 0;
    LONGLONG end = 0;
    if (pSampleIn->GetMediaTime(&start, &end) == S_OK)
        pSampleOut->SetMediaTime(&start, &end);
    else
        pSampleOut->SetMediaTime(nullptr, nullptr);
}

// False when either sample is not a framework sample: nothing to copy, no result.
bool CopyPropertyBlock(IMediaSample* pSampleIn, IMediaSample* pSampleOut, HRESULT& hr)
{
    IVDxMediaSample* pIn = nullptr;
    IVDxMediaSample* pOut = nullptr;
    bool copied = false;
    if (SUCCEEDED(pSampleIn->QueryInterface(IID_IVDxMediaSample, reinterpret_cast<void**>(&pIn))) &&
        SUCCEEDED(pSampleOut->QueryInterface(IID_IVDxMediaSample, reinterpret_cast<void**>(&pOut)))) {
        copied = true;
        DWORD size = 0;
        BYTE* pBlock = nullptr;
        hr = pIn->GetPropertyBlock(&size, &pBlock);
        if (SUCCEEDED(hr)) {
            hr = pOut->SetPropertyBlock(size, pBlock);
            CoTaskMemFree(pBlock);
        }
    }
    if (pIn != nullptr)
        pIn->Release();
    if (pOut != nullptr)
        pOut->Release();
    return copied;
}

} // namespace

HRESULT CVorlBaseFilter::CopySampleProperties(CVorlInputPin* pInputPin, CVorlOutputPin*, IMediaSample* pSampleIn,
                                              IMediaSample* pSampleOut)
{
    HRESULT hr = CopyTimesAndFlags(*pInputPin->SampleProps(), pSampleOut);
    CopyMediaTime(pSampleIn, pSampleOut);
    HRESULT hrBlock = S_OK;
    // A later success does not hide a failure to stamp the times.
    if (CopyPropertyBlock(pSampleIn, pSampleOut, hrBlock) && SUCCEEDED(hr))
        hr = hrBlock;
    return hr;
}
