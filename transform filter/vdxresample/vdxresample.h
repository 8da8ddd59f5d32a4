// The resample filter of the DLL: the preroll filter over the resample transforms, with its settings
// and the interface IVDxResample through which an application reads and changes them.
#pragma once

#include "include/vorlprerollfilter.h"
#include "transform filter/vdxresample/ivdxresample.h"
#include "transform filter/vdxresample/overrangechecker.h"
#include "transform filter/vdxresample/resampletransform.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <boost/rational.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Makes the transform for a pair of sample types when streaming starts.
class CResampleAllocator
{
public:
    // Stores a new transform where ppcFilter points (whatever it held is overwritten, not
    // released). A null ppcFilter is reported as a failed check, not as E_POINTER.
    template <class TYPE_IN, class TYPE_OUT>
    static HRESULT AllocateFilter(CResampleTransFormBase** ppcFilter)
    {
        VORL_CHECK_POINTER_RETURN(ppcFilter);
        *ppcFilter = new CResampleTransForm<TYPE_IN, TYPE_OUT>();
        return S_OK;
    }
};

using CVDxResamplePrerollFilter =
    CVorlPrerollFilter<CResampleTransFormBase, CResampleAllocator, CDefaultOverrangeCheckerAllocator>;

// Settings that the streaming thread reads without the filter lock are atomic; the setters write them
// under the filter lock, a load of saved settings without it.
class CVDxResample : public CVDxResamplePrerollFilter, public IVDxResample
{
public:
    DECLARE_IUNKNOWN

    // Owned by pUnk when aggregated; the defaults of a new filter. Cannot fail.
    explicit CVDxResample(LPUNKNOWN pUnk);
    ~CVDxResample() override;

    // The class factory's creation function: a filter on zero-filled storage, or null with
    // E_OUTOFMEMORY in *phr when there is no memory for it. *phr is otherwise left as it came.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    // IVDxResample, then the base filter's interfaces; E_POINTER for a null ppv.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Checks the input connection, sizes the output buffers for the output of m_dwMediaSampleReductFactor
    // input buffers (at least m_dwMediaSampleCount of them) and requires the allocator to grant exactly that.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // The template's allocation of the transform pair, then the transform's Init with the settings.
    HRESULT StartStreaming() override;
    CVorlAllocationHookResult OnAllocateTransform() override;
    // ceil(outputPreroll * decimate factor + half the filter length); the rounding's remainder is the
    // start offset of the next Reset. A failure sets the COM error information and gives 0: nothing
    // is asked of upstream.
    UINT32 GetPreRoll(UINT32 outputPreroll) override;
    HRESULT Reset() override;
    // The transform's Transform, arguments unchanged; E_UNEXPECTED without a transform.
    HRESULT TransformSamples(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex,
                             void* pDataOut, UINT uiOutSize, UINT* puiOutCount) override;
    // The factor is a fraction: false, and the integer form is never asked.
    bool HasDecimateFactorInteger() override;
    UINT32 GetDecimateFactorInteger() override;
    // Decimation over interpolation factor: input samples per output sample; 0.0 while none is set.
    double GetDecimateFactor() override;
    // The smaller of count and the output sample count.
    std::int64_t ClampOutputSampleCount(std::int64_t count) override;

    // The saved settings: decimation and interpolation factor (int32 each), attenuation, passband and
    // overrange level (double each), little-endian, 32 bytes after the version text. The five are read
    // together under the filter lock, so a save racing loads writes one load's settings, never a mix.
    HRESULT WriteToStream(IStream* pStream) override;
    // Reads the 32 bytes and stores them only when all of them arrived and the setters would accept
    // every value (a reduced pair of a zero numerator is the unset pair); otherwise nothing changes.
    HRESULT ReadFromStream(IStream* pStream) override;
    int SizeMax() override;

    // IVDxResample (contracts in ivdxresample.h).
    STDMETHODIMP GetDecimationFactor(LONG* value) override;
    STDMETHODIMP SetDecimationFactor(LONG decimationFactor) override;
    STDMETHODIMP GetInterpolationFactor(LONG* value) override;
    STDMETHODIMP SetInterpolationFactor(LONG interpolationFactor) override;
    STDMETHODIMP GetOutputSampleCount(LONG* value) override;
    STDMETHODIMP SetOutputSampleCount(LONG outputSampleCount) override;
    STDMETHODIMP GetAttenuation(double* value) override;
    STDMETHODIMP SetAttenuation(double attenuation) override;
    STDMETHODIMP GetPassband(double* value) override;
    STDMETHODIMP SetPassband(double passband) override;
    STDMETHODIMP GetMediaSampleReductFactor(ULONG* value) override;
    STDMETHODIMP SetMediaSampleReductFactor(ULONG mediaSampleReductFactor) override;
    // The template's level accessors; no lock. A null pointer gives E_POINTER.
    STDMETHODIMP GetOverrangeLevel(double* percent) override;
    STDMETHODIMP SetOverrangeLevel(double percent) override;
    STDMETHODIMP GetMediaSampleCount(ULONG* value) override;
    STDMETHODIMP SetMediaSampleCount(ULONG mediaSampleCount) override;

private:
    // Checks the pointer, then stores reader() through it under the filter lock.
    template <class T, class Reader>
    HRESULT GetValue(T* value, Reader reader);
    // Runs writer (check and store) under the filter lock.
    template <class Writer>
    HRESULT PutValue(Writer writer);
    // UpdateOutputMediaType for a setter that has stored its value: its failure is not the setter's.
    void RefreshOutputMediaType();
    // GetDecimateFactor, refused with an explanation while no factor is set.
    double RequireDecimateFactor();

protected:
    DWORD m_dwMediaSampleReductFactor;
    std::atomic<size_t> m_outputSampleCount;
    std::atomic<double> m_prerollRemainder;
    UINT32 m_outputSamplesPerBuffer;
    UINT32 m_inputSamplesPerBuffer;
    DWORD m_dwMediaSampleCount;
    std::atomic<double> m_attenuation;
    std::atomic<double> m_passband;
    std::atomic<boost::rational<int>> m_decimateFactor;   // decimation / interpolation, reduced; 0/1 unset
};

// The line that the product line's error reports give for it.
constexpr int kGetDecimateFactorIntegerLine = 69;

inline UINT32 CVDxResample::GetDecimateFactorInteger()
{
    VORL_THROW_AT_LINE(L"CVDxResample::GetDecimateFactorInteger not implemented.", kGetDecimateFactorIntegerLine);
}
