// A preroll filter over a small transform family of the tests' own, whose every count and time can be
// worked out by hand: output sample j of a stream (counted from the last Reset) is input sample
// j * K + L converted to the output type, written as soon as that input is there. Upstream is asked
// for P_out * K + L input samples. The factor is K on the integer path, or any D on the fractional one.
#pragma once

#include "include/vorlprerollfilter.h"

#include <atomic>
#include <string>
#include <vector>

namespace PrerollTest {

// Objects of the family alive in the process (transforms and filters).
extern std::atomic<int> g_liveTransforms;
extern std::atomic<int> g_liveFilters;

class CTestTransFormBase
{
public:
    CTestTransFormBase() { ++g_liveTransforms; }
    virtual ~CTestTransFormBase() { --g_liveTransforms; }
    // "in,out" with the type names of the pair.
    virtual const char* Types() const = 0;
    virtual HRESULT Transform(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex,
                              void* pDataOut, UINT uiOutSize, UINT* puiOutCount) = 0;
    void Reset() { m_position = 0; }
    void SetShape(UINT32 k, UINT32 l) { m_k = k; m_l = l; }

protected:
    // The output positions of the stream: every K-th input from L on.
    bool IsOutputPosition() const { return m_position >= m_l && (m_position - m_l) % m_k == 0; }

    std::int64_t m_position = 0;   // stream index of the next input sample
    UINT32 m_k = 1;
    UINT32 m_l = 0;
};

template <class T>
const char* TypeName();

template <class TYPE_IN, class TYPE_OUT>
class CTestTransForm : public CTestTransFormBase
{
public:
    const char* Types() const override
    {
        static const std::string names = std::string(TypeName<TYPE_IN>()) + "," + TypeName<TYPE_OUT>();
        return names.c_str();
    }
    HRESULT Transform(bool, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex, void* pDataOut,
                      UINT uiOutSize, UINT* puiOutCount) override
    {
        const TYPE_IN* in = static_cast<const TYPE_IN*>(pDataIn);
        TYPE_OUT* out = static_cast<TYPE_OUT*>(pDataOut);
        UINT written = 0;
        while (*puiInIndex < uiInSize) {
            if (IsOutputPosition()) {
                if (written == uiOutSize)
                    break;
                out[written++] = static_cast<TYPE_OUT>(in[*puiInIndex]);
            }
            ++m_position;
            ++*puiInIndex;
        }
        *puiOutCount += written;
        *pbInputDone = *puiInIndex == uiInSize;
        return S_OK;
    }
};

class CTestTransFormAllocator
{
public:
    // A failure given here is returned instead of a transform.
    static HRESULT s_result;
    template <class TYPE_IN, class TYPE_OUT>
    static HRESULT AllocateFilter(CTestTransFormBase** ppcFilter)
    {
        if (FAILED(s_result))
            return s_result;
        *ppcFilter = new CTestTransForm<TYPE_IN, TYPE_OUT>();
        return S_OK;
    }
};

using CTestPrerollBase = CVorlPrerollFilter<CTestTransFormBase, CTestTransFormAllocator, CDefaultOverrangeCheckerAllocator>;

// {6C0E7B3A-2F1D-4B8E-9A47-13C5D2E8F601}
inline const GUID CLSID_PrerollTestFilter = {0x6c0e7b3a, 0x2f1d, 0x4b8e, {0x9a, 0x47, 0x13, 0xc5, 0xd2, 0xe8, 0xf6, 0x01}};

class CPrerollTestFilter : public CTestPrerollBase
{
public:
    explicit CPrerollTestFilter(LPUNKNOWN pUnk = nullptr);
    ~CPrerollTestFilter() override;
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    CVorlAllocationHookResult OnAllocateTransform() override;
    UINT32 GetPreRoll(UINT32 outputPreroll) override;
    HRESULT Reset() override;
    HRESULT TransformSamples(bool bFinish, bool* pbInputDone, const void* pDataIn, UINT uiInSize, UINT* puiInIndex,
                             void* pDataOut, UINT uiOutSize, UINT* puiOutCount) override;
    bool HasDecimateFactorInteger() override { return m_useBase ? CTestPrerollBase::HasDecimateFactorInteger() : m_integer; }
    UINT32 GetDecimateFactorInteger() override;
    double GetDecimateFactor() override;
    std::int64_t ClampOutputSampleCount(std::int64_t count) override { return std::min(count, m_clamp); }
    // Output buffers of m_capacity samples of the output type, m_buffers of them.
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProperties) override;
    HRESULT StartStreaming() override;

    // The shape of the family: K, L, and the fractional factor (m_integer false).
    UINT32 m_k = 1;
    UINT32 m_l = 0;
    bool m_integer = true;
    double m_factor = 1.0;
    bool m_useBase = false;                 // the template's own decimate-factor operations
    std::int64_t m_clamp = INT64_MAX;
    long m_capacity = 8;
    long m_buffers = 2;
    HRESULT m_resetResult = S_OK;
    HRESULT m_transformResult = S_OK;
    int m_hookCalls = 0;
    int m_resets = 0;
    int m_prerollQuestions = 0;
    int m_prerollQuestionsUnderLocks = 0;   // asked with the filter and the streaming lock held
    std::vector<UINT> m_transformSizes;     // uiOutSize of every pass

    // Direct access for the tests.
    CTestTransFormBase* Transform() const { return m_pcFilter; }
    COverrangeChecker* Checker() const { return m_pcOverrangeChecker; }
    HRESULT Allocate(WORD tag, UINT32 width) { return AllocateTransform(tag, width); }
    void SetOutputFormat(WORD tag, UINT32 width) { m_outFormatTag = tag; m_outBytesPerSample = width; }
    void SetInputFormat(WORD tag, UINT32 width, double rate)
    {
        m_inFormatTag = tag;
        m_inBytesPerSample = width;
        m_inSamplesPerSec = rate;
    }
    UINT32 InputPreroll() const { return m_inputPreroll; }
    UINT32 OutputPreroll() const { return m_outputPreroll; }
    std::int64_t MainTotal() const { return m_mainTotal; }
    bool HasPendingSample() const { return m_pSampleOut != nullptr; }
    using CTestPrerollBase::ExpectedOutputCount;
    using CTestPrerollBase::TranslateBufferSize;
    void SetCounters(UINT32 prerollDone, std::int64_t mainDone, UINT32 postrollDone, std::int64_t mainTotal)
    {
        m_prerollDone = prerollDone;
        m_mainDone = mainDone;
        m_postrollDone = postrollDone;
        m_mainTotal = mainTotal;
    }
    void SetPrerolls(UINT32 in, UINT32 out)
    {
        m_inputPreroll = in;
        m_outputPreroll = out;
    }
    void SetOrigins(double record, REFERENCE_TIME reference, double sample)
    {
        m_recordTimeOrigin = record;
        m_referenceTimeOrigin = reference;
        m_sampleTimeOrigin = sample;
    }
    using CTestPrerollBase::CalcRecordTime;
    using CTestPrerollBase::CalcReferenceTime;
    using CTestPrerollBase::CalcSampleTime;
};

} // namespace PrerollTest
