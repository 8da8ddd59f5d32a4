// The framework test source: one CVorlOutputPin whose thread, started when the filter leaves Stopped,
// sends a new segment, the numbered samples with their framework properties and an end of stream.
#include "vdxtestfilters.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorloutputpin.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class CVdxTestSource;

// Owns the streaming thread: Active starts it, Stream runs on it and sends through SendSample, and
// Inactive or the destructor stops and joins it. While it runs, m_filledBuffers belongs to it
// alone; the other threads see its progress through the atomics and through m_sent with its mutex.
class CSourcePin final : public CVorlOutputPin
{
public:
    CSourcePin(LPCWSTR pObjectName, CVdxTestSource* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    // Destroying a std::thread that is still joinable ends the process. After Inactive has joined
    // it, this finds nothing left to do.
    ~CSourcePin() override { StopThread(); }

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    std::atomic<DWORD> m_threadId{0};
    std::atomic<HRESULT> m_lastDeliveryResult{S_OK};
    std::mutex m_sentMutex;
    std::condition_variable m_sentChanged;
    // Guarded by m_sentMutex; false from the start of a thread until that thread has finished its
    // stream.
    bool m_sent = false;

private:
    void Stream();
    // counted is false for samples sent inside a flush, whose refusal must not look like a
    // failure.
    HRESULT SendSample(long number, bool counted);
    // Stamps and delivers the repeated sample in pSample, writing its bytes only into a new buffer.
    HRESULT SendRepeatedSample(IMediaSample* pSample, long number, REFERENCE_TIME tStart, REFERENCE_TIME tStop);
    void StopThread();

    CVdxTestSource* m_pSource;
    std::vector<BYTE*> m_filledBuffers;   // of a repeated sample: the buffers that hold it already
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

// Keeps the settings of the stream, which the pin reads through m_pSource. The setters take the
// filter lock but the streaming thread reads without it, so they must be called while the filter
// is stopped.
class CVdxTestSource final : public CVorlBaseFilter, public IVdxTestSource
{
public:
    explicit CVdxTestSource(LPUNKNOWN pUnk) : CVorlBaseFilter(L"Vdx Test Source", pUnk, CLSID_VdxTestSource)
    {
        MakeDshowTestType(&m_mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        CheckPointer(ppv, E_POINTER);
        if (riid == IID_IVdxTestSource)
            return GetInterface(static_cast<IVdxTestSource*>(this), ppv);
        return CVorlBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return static_cast<int>(m_outputPins.size()); }
    LPAMOVIESETUP_FILTER GetSetupData() override { return const_cast<LPAMOVIESETUP_FILTER>(&g_VdxTestSourceSetup); }
    HRESULT CreateInputPin(LPCWSTR, BSTR, int, CVorlInputPin**) override { return E_NOTIMPL; }
    HRESULT CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlOutputPin** ppPin) override
    {
        HRESULT hr = S_OK;
        *ppPin = new (std::nothrow) CSourcePin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
        return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
    }
    HRESULT OnOutputPrerollChanged(CVorlOutputPin* pPin, DWORD dwPreroll) override
    {
        // Counted before the base is called, so a test sees the request whatever the base answers.
        ++m_prerollNotifications;
        m_lastPreroll = dwPreroll;
        return CVorlBaseFilter::OnOutputPrerollChanged(pPin, dwPreroll);
    }

    STDMETHODIMP SetStream(long sampleCount, long bytesPerSample) override
    {
        if (sampleCount < 0 || bytesPerSample <= 0)
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        m_sampleCount = sampleCount;
        m_bytesPerSample = bytesPerSample;
        // Without stream data the samples carry the TestSampleByte pattern again. A script or a
        // repeated sample set earlier stays in force.
        m_data.clear();
        return S_OK;
    }
    STDMETHODIMP SetStreamData(const BYTE* pData, long bytes, long bytesPerSample) override
    {
        if (bytes < 0 || bytesPerSample <= 0 || (pData == nullptr && bytes != 0))
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        m_data.assign(pData, pData + bytes);
        m_bytesPerSample = bytesPerSample;
        // Rounds up so that a short rest gets a sample of its own: 150 bytes at 64 per sample give
        // (150 + 63) / 64 = 3 samples, the last holding 22 bytes.
        m_sampleCount = (bytes + bytesPerSample - 1) / bytesPerSample;
        return S_OK;
    }
    STDMETHODIMP SetScript(const VdxTestScriptedSample* pSamples, long count) override
    {
        if (count < 0 || (pSamples == nullptr && count != 0))
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        m_script.assign(pSamples, pSamples + count);
        m_scriptOffsets.clear();
        // A running sum of the lengths: samples of 10, 0 and 20 bytes get the offsets 0, 10 and
        // 10, and longest ends at 20.
        long offset = 0;
        // Starts at 1 so that m_bytesPerSample stays above 0 even if every scripted sample is
        // empty.
        long longest = 1;
        for (const VdxTestScriptedSample& sample : m_script) {
            if (sample.bytes < 0)
                return E_INVALIDARG;
            m_scriptOffsets.push_back(offset);
            offset += sample.bytes;
            longest = std::max(longest, sample.bytes);
        }
        // An empty script only removes the old one; the sample count and size keep their last
        // values.
        if (count != 0) {
            m_sampleCount = count;
            m_bytesPerSample = longest;
        }
        return S_OK;
    }
    STDMETHODIMP SetRepeatedSample(long sampleCount) override
    {
        CAutoLock lock(&m_csFilter);
        // SendRepeatedSample copies m_bytesPerSample bytes from the start of m_data without a
        // check of its own, so the data has to be set before this call and kept until streaming
        // ends. A count of 0 turns the mode off.
        if (sampleCount < 0 || (sampleCount > 0 && static_cast<long>(m_data.size()) < m_bytesPerSample))
            return E_INVALIDARG;
        m_repeatedSamples = sampleCount;
        return S_OK;
    }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* pmt) override
    {
        CAutoLock lock(&m_csFilter);
        if (pmt == nullptr) {
            // Null brings back the type that the constructor set.
            MakeDshowTestType(&m_mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
            return S_OK;
        }
        return m_mt.Set(*pmt);
    }
    STDMETHODIMP SetFlush(long afterSample, long flushedSamples) override
    {
        CAutoLock lock(&m_csFilter);
        // The number, counted from 0, of the sample after which Stream flushes. The initial -1
        // matches no sample, so there is no flush by default.
        m_flushAfter = afterSample;
        m_flushedSamples = flushedSamples;
        return S_OK;
    }
    STDMETHODIMP WaitForStreamSent(DWORD milliseconds) override
    {
        // m_sent tells that the thread has finished, not that every sample went through: it is
        // also set after a refused sample or a stop. GetLastDeliveryResult shows whether a
        // delivery ended the stream early.
        std::unique_lock<std::mutex> lock(Pin()->m_sentMutex);
        bool sent = Pin()->m_sentChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                  [this] { return Pin()->m_sent; });
        return sent ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetStreamingThreadId(DWORD* pThreadId) override
    {
        CheckPointer(pThreadId, E_POINTER);
        *pThreadId = Pin()->m_threadId;
        return S_OK;
    }
    STDMETHODIMP GetLastDeliveryResult(HRESULT* pResult) override
    {
        // The value is S_OK until a counted sample comes back with anything else, S_FALSE
        // included; the next thread start resets it.
        CheckPointer(pResult, E_POINTER);
        *pResult = Pin()->m_lastDeliveryResult;
        return S_OK;
    }
    STDMETHODIMP GetPrerollNotifications(long* pCount, DWORD* pLastPreroll) override
    {
        CheckPointer(pCount, E_POINTER);
        CheckPointer(pLastPreroll, E_POINTER);
        *pCount = m_prerollNotifications;
        *pLastPreroll = m_lastPreroll;
        return S_OK;
    }

    // The cast holds because CreateOutputPin makes no other kind of pin. Pin 0 is there once
    // CreateVdxTestSource has succeeded.
    CSourcePin* Pin() { return static_cast<CSourcePin*>(GetOutputPin(0)); }

    // Read by the streaming thread, which runs only while the filter is not stopped.
    CMediaType m_mt;
    long m_sampleCount = 10;
    long m_bytesPerSample = 64;
    std::vector<BYTE> m_data;
    long m_repeatedSamples = 0;
    std::vector<VdxTestScriptedSample> m_script;
    std::vector<long> m_scriptOffsets;   // of each scripted sample's bytes in the stream data
    long m_flushAfter = -1;
    long m_flushedSamples = 0;

private:
    std::atomic<long> m_prerollNotifications{0};
    std::atomic<DWORD> m_lastPreroll{0};
};

CSourcePin::CSourcePin(LPCWSTR pObjectName, CVdxTestSource* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
    : CVorlOutputPin(pObjectName, pFilter, pLock, phr, pName, FALSE), m_pSource(pFilter)
{
}

HRESULT CSourcePin::CheckMediaType(const CMediaType* pmt)
{
    // Only the type in m_mt passes, so a test chooses what the link carries by calling
    // SetMediaType before it connects.
    return *pmt == m_pSource->m_mt ? S_OK : S_FALSE;
}

HRESULT CSourcePin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_pSource->m_mt);
}

HRESULT CSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    // Uses m_bytesPerSample as it stands when the allocator is negotiated, so the stream or script
    // must be set before connecting. SetScript stores its longest sample there for this reason.
    return DecideTestSourceBuffers(pAlloc, pRequest, m_pSource->m_bytesPerSample);
}

HRESULT CSourcePin::Active()
{
    HRESULT hr = CVorlOutputPin::Active();
    // An unconnected or disabled pin starts no thread, and m_sent then keeps its old value.
    if (FAILED(hr) || !IsConnected() || !IsStreamEnabled())
        return hr;
    // An earlier thread must be gone before the state it uses is reset, and assigning to a
    // std::thread that is still joinable would end the process.
    StopThread();
    m_stop = false;
    m_lastDeliveryResult = S_OK;
    // After a new start a buffer may have an old address but other contents, so none counts as
    // filled.
    m_filledBuffers.clear();
    {
        std::lock_guard<std::mutex> lock(m_sentMutex);
        m_sent = false;
    }
    m_thread = std::thread(&CSourcePin::Stream, this);
    return S_OK;
}

HRESULT CSourcePin::Inactive()
{
    // The flag must be set before the base call wakes the thread, and the join must follow that
    // call: a thread still waiting for a buffer would not see the flag, and the join would hang.
    m_stop = true;
    // Decommitting wakes a thread that waits for a buffer.
    HRESULT hr = CVorlOutputPin::Inactive();
    StopThread();
    return hr;
}

void CSourcePin::StopThread()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT CSourcePin::SendSample(long number, bool counted)
{
    IMediaSample* pSample = nullptr;
    REFERENCE_TIME tStart = number * kSampleDuration;
    REFERENCE_TIME tStop = tStart + kSampleDuration;
    // Waits for a free buffer and fails once the allocator is decommitted, which lets a stop end
    // the wait.
    HRESULT hr = GetDeliveryBuffer(&pSample, &tStart, &tStop, 0);
    if (FAILED(hr))
        return hr;
    // The reference to pSample goes to the callee, which releases it.
    if (m_pSource->m_repeatedSamples > 0)
        return SendRepeatedSample(pSample, number, tStart, tStop);
    const std::vector<VdxTestScriptedSample>& script = m_pSource->m_script;
    // Numbers past the end of the script, such as those of samples sent inside a flush, follow the
    // unscripted rules.
    const bool scripted = number < static_cast<long>(script.size());
    const long length = scripted ? script[static_cast<size_t>(number)].bytes : m_pSource->m_bytesPerSample;
    const long offset = scripted ? m_pSource->m_scriptOffsets[static_cast<size_t>(number)] : number * length;
    BYTE* pData = nullptr;
    pSample->GetPointer(&pData);
    const std::vector<BYTE>& data = m_pSource->m_data;
    // The number of bytes the stream data can still supply. With 150 bytes and samples of 64,
    // sample 2 starts at 128 and gets 22; sample 3 would start at 192, and the negative rest is
    // clamped to 0.
    const long fromData = scripted || !data.empty()
                              ? std::clamp<long>(static_cast<long>(data.size()) - offset, 0, length)
                              : 0;
    std::copy_n(data.begin() + std::min<long>(offset, static_cast<long>(data.size())), fromData, pData);
    // The pattern fills whatever the data does not cover: a whole sample if no data was set, or
    // the tail of a scripted one. For an unscripted sample with data, the length set below leaves
    // this tail out.
    for (long j = fromData; j < length; ++j)
        pData[j] = TestSampleByte(number, j);
    // Without a script the stream data ends the last sample where it ends.
    pSample->SetActualDataLength(scripted || data.empty() ? length : fromData);
    pSample->SetTime(&tStart, &tStop);
    // Media time counts samples: sample 5 runs from 5 to 6.
    LONGLONG mediaStart = number;
    LONGLONG mediaStop = number + 1;
    pSample->SetMediaTime(&mediaStart, &mediaStop);
    pSample->SetSyncPoint(TRUE);
    pSample->SetDiscontinuity(scripted ? script[static_cast<size_t>(number)].discontinuity : number == 0);
    if (scripted)
        pSample->SetPreroll(script[static_cast<size_t>(number)].preroll);
    // A sample without this interface still goes out, just without the framework properties.
    IVDxMediaSampleProp* pProps = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&pProps)))) {
        pProps->SetSequenceNumber(VdxTestSequenceNumber(number));
        if (scripted) {
            const VdxTestScriptedSample& s = script[static_cast<size_t>(number)];
            pProps->SetOverrange(s.overrange);
            pProps->SetScale(s.scale);
            pProps->SetRecordStart(s.recordStart);
            pProps->SetRecordEnd(s.recordEnd);
            pProps->SetStreamEnd(s.streamEnd);
            pProps->SetNewTimeBase(s.newTimeBase);
            pProps->SetStatusMark(s.statusMark);
            pProps->SetRecordTime(s.recordTime, s.recordTime, s.recordTimeValid);
            pProps->SetSampleTime(s.sampleTime, s.sampleTime);
        } else {
            pProps->SetOverrange(VdxTestOverrange(number));
            pProps->SetScale(VdxTestScale(number));
        }
        pProps->Release();
    }
    hr = Deliver(pSample);
    // Gives up only the pin's own reference; the buffer returns to the allocator when nobody
    // downstream holds it any more.
    pSample->Release();
    // Inside a flush the receiver turns samples down; that is no failure of the stream.
    return counted ? hr : S_OK;
}

HRESULT CSourcePin::SendRepeatedSample(IMediaSample* pSample, long number, REFERENCE_TIME tStart, REFERENCE_TIME tStop)
{
    const long length = m_pSource->m_bytesPerSample;
    BYTE* pData = nullptr;
    pSample->GetPointer(&pData);
    // Buffers are recognised by address. The allocator hands out the same ones again, so once each
    // has been filled no more bytes are copied. This relies on nothing downstream writing into
    // them.
    if (std::find(m_filledBuffers.begin(), m_filledBuffers.end(), pData) == m_filledBuffers.end()) {
        std::copy_n(m_pSource->m_data.begin(), length, pData);
        m_filledBuffers.push_back(pData);
    }
    pSample->SetActualDataLength(length);
    pSample->SetTime(&tStart, &tStop);
    pSample->SetSyncPoint(TRUE);
    pSample->SetDiscontinuity(number == 0);
    const HRESULT hr = Deliver(pSample);
    pSample->Release();
    return hr;
}

void CSourcePin::Stream()
{
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_threadId = GetCurrentThreadId();
    const long count = m_pSource->m_repeatedSamples > 0 ? m_pSource->m_repeatedSamples : m_pSource->m_sampleCount;
    DeliverNewSegment(0, count * kSampleDuration, 1.0);
    // With 10 samples, m_flushAfter 3 and m_flushedSamples 2, the order is: samples 0 to 3, begin
    // flush, samples 10 and 11, end flush, a new segment starting at 4 * kSampleDuration, samples
    // 4 to 9. The numbers from count upwards keep flushed samples apart from the real ones.
    for (long i = 0; i < count && !m_stop; ++i) {
        HRESULT hr = SendSample(i, true);
        // S_FALSE ends the loop as well, since the receiver wants no more samples. The end of
        // stream is still delivered below unless the pin is being stopped.
        if (hr != S_OK) {
            m_lastDeliveryResult = hr;
            break;
        }
        if (i == m_pSource->m_flushAfter) {
            DeliverBeginFlush();
            for (long k = 0; k < m_pSource->m_flushedSamples && !m_stop; ++k)
                SendSample(count + k, false);
            DeliverEndFlush();
            DeliverNewSegment((i + 1) * kSampleDuration, count * kSampleDuration, 1.0);
        }
    }
    if (!m_stop)
        DeliverEndOfStream();
    {
        // Set under the mutex so that a waiter that has just found m_sent false cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(m_sentMutex);
        m_sent = true;
    }
    m_sentChanged.notify_all();
    // Only a successful CoInitializeEx is balanced, and S_FALSE counts as success.
    if (SUCCEEDED(hrCom))
        CoUninitialize();
}

} // namespace

CUnknown* CALLBACK CreateVdxTestSource(LPUNKNOWN pUnk, HRESULT* phr)
{
    auto* pFilter = new (std::nothrow) CVdxTestSource(pUnk);
    HRESULT hr = pFilter != nullptr ? pFilter->AddOutputPin() : E_OUTOFMEMORY;
    // Nobody holds a reference yet, so a filter without its pin is simply deleted and the caller
    // gets null.
    if (FAILED(hr)) {
        delete pFilter;
        pFilter = nullptr;
    }
    if (phr != nullptr)
        *phr = hr;
    return pFilter;
}
