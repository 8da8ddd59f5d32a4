// The test family's transforms and the preroll test filter.
#include "tests/include/prerolltestfilter.h"

namespace PrerollTest {

// Puts the preroll filter base under the control of a test: calls are counted, failures can be
// injected through m_resetResult and m_transformResult, and the rest goes to the transform in
// m_pcFilter. The filter's own answers read m_k and m_l directly, while the transform gets its
// copy in StartStreaming, so a later change reaches one but not the other.
std::atomic<int> g_liveTransforms{0};
std::atomic<int> g_liveFilters{0};
HRESULT CTestTransFormAllocator::s_result = S_OK;

// The general template has no definition, so a transform of a type without a specialization fails
// to link.
template <> const char* TypeName<char>() { return "char"; }
template <> const char* TypeName<short>() { return "short"; }
template <> const char* TypeName<int>() { return "int"; }
template <> const char* TypeName<__int64>() { return "__int64"; }
template <> const char* TypeName<float>() { return "float"; }
template <> const char* TypeName<double>() { return "double"; }

CPrerollTestFilter::CPrerollTestFilter(LPUNKNOWN pUnk)
    : CTestPrerollBase(L"Preroll test filter", pUnk, CLSID_PrerollTestFilter)
{
    ++g_liveFilters;
}

CPrerollTestFilter::~CPrerollTestFilter()
{
    --g_liveFilters;
}

HRESULT CPrerollTestFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    return CVorlBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CVorlAllocationHookResult CPrerollTestFilter::OnAllocateTransform()
{
    ++m_hookCalls;
    return {};
}

// With m_k = 4 and m_l = 3, a request for 10 output samples answers 43. Without a transform the
// answer is the largest UINT32, which no test can mistake for a normal count.
UINT32 CPrerollTestFilter::GetPreRoll(UINT32 outputPreroll)
{
    ++m_prerollQuestions;
    if (CritCheckIn(FilterLock()) && CritCheckIn(StreamingLock()))
        ++m_prerollQuestionsUnderLocks;
    // Asked also of a temporary transform: only one must exist.
    return m_pcFilter != nullptr ? outputPreroll * m_k + m_l : 0xFFFFFFFFu;
}

HRESULT CPrerollTestFilter::Reset()
{
    // Counted before the injected failure, so failed resets count too.
    ++m_resets;
    if (FAILED(m_resetResult))
        return m_resetResult;
    if (m_pcFilter == nullptr)
        return E_POINTER;
    m_pcFilter->Reset();
    return S_OK;
}

HRESULT CPrerollTestFilter::TransformSamples(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize,
                                             UINT* puiInIndex, void* pDataOut, UINT uiOutSize, UINT* puiOutCount)
{
    // Recorded before the checks, so refused passes also appear in the list.
    m_transformSizes.push_back(uiOutSize);
    if (FAILED(m_transformResult))
        return m_transformResult;
    if (m_pcFilter == nullptr)
        return E_POINTER;
    return m_pcFilter->Transform(bFinish, pbInputDone, pDataIn, uiInSize, puiInIndex, pDataOut, uiOutSize,
                                 puiOutCount);
}

UINT32 CPrerollTestFilter::GetDecimateFactorInteger()
{
    // The fractional path goes to the template here, whereas GetDecimateFactor answers it with
    // m_factor.
    if (m_useBase || !m_integer)
        return CTestPrerollBase::GetDecimateFactorInteger();
    return m_k;
}

double CPrerollTestFilter::GetDecimateFactor()
{
    if (m_useBase)
        return CTestPrerollBase::GetDecimateFactor();
    return m_integer ? static_cast<double>(m_k) : m_factor;
}

HRESULT CPrerollTestFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProperties)
{
    pProperties->cBuffers = m_buffers;
    // Capacity is in samples. While the output width is still 0, 8 bytes are assumed: a capacity
    // of 8 gives 64 bytes, or 32 once the width is 4.
    pProperties->cbBuffer = m_capacity * static_cast<long>(m_outBytesPerSample == 0 ? 8 : m_outBytesPerSample);
    if (pProperties->cbAlign <= 0)
        pProperties->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    return pAllocator->SetProperties(pProperties, &actual);
}

HRESULT CPrerollTestFilter::StartStreaming()
{
    HRESULT hr = CTestPrerollBase::StartStreaming();
    // The shape is passed on after the base has started successfully, and before the first samples
    // are transformed.
    if (SUCCEEDED(hr) && m_pcFilter != nullptr)
        m_pcFilter->SetShape(m_k, m_l);
    return hr;
}

} // namespace PrerollTest
