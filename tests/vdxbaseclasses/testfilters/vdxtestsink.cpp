// The framework test sink: one CVorlInputPin that asks upstream for a preroll, records every sample it
// takes with its framework properties, its data and every stream call, and tells the graph of the end
// of stream as a renderer does.
#include "vdxtestfilters.h"

#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlinputpin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

class CVdxTestSink;

// The pin takes the calls from upstream and passes what it learns to m_pSink, which keeps the
// records. Receive and EndOfStream share m_receiveLock; BeginFlush, EndFlush and NewSegment do not
// take it, so a flush can come through while a sample is still inside Receive.
class CSinkPin final : public CVorlInputPin
{
public:
    CSinkPin(LPCWSTR pObjectName, CVdxTestSink* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);

    // Any complete type: the upstream pin decides.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return pmt->IsValid() ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // S_OK tells the upstream filter that Receive may wait, as it can here on m_receiveLock.
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

private:
    CVdxTestSink* m_pSink;
    CCritSec m_receiveLock;   // samples and end of stream arrive one at a time
};

// Two locks split the state: m_csFilter guards the filter state and m_endOfStreamReached,
// m_recordMutex guards the records, data and counts that streaming writes and the test reads.
// CompleteStream takes them one after the other, not nested, so there is no lock order to keep.
class CVdxTestSink final : public CVorlBaseFilter, public IVdxTestSink, public IAMFilterMiscFlags
{
public:
    explicit CVdxTestSink(LPUNKNOWN pUnk) : CVorlBaseFilter(L"Vdx Test Sink", pUnk, CLSID_VdxTestSink) {}

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        CheckPointer(ppv, E_POINTER);
        if (riid == IID_IVdxTestSink)
            return GetInterface(static_cast<IVdxTestSink*>(this), ppv);
        if (riid == IID_IAMFilterMiscFlags)
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CVorlBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return static_cast<int>(m_inputPins.size()); }
    LPAMOVIESETUP_FILTER GetSetupData() override { return const_cast<LPAMOVIESETUP_FILTER>(&g_VdxTestSinkSetup); }
    HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin) override
    {
        // The pin's constructor reports through hr; a null from the nothrow new becomes
        // E_OUTOFMEMORY.
        HRESULT hr = S_OK;
        *ppPin = new (std::nothrow) CSinkPin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
        return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
    }
    HRESULT CreateOutputPin(LPCWSTR, BSTR, int, CVorlOutputPin**) override { return E_NOTIMPL; }

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // As a renderer: EC_COMPLETE only while running; an end of stream that came while paused is
    // reported at Run, and again at every later Run until the filter stops or flushes.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override
    {
        CAutoLock lock(&m_csFilter);
        // The base call comes first so that the filter is running when EC_COMPLETE goes out.
        // Because both sides hold the filter lock, an end of stream that arrives around this
        // moment is reported here or by CompleteStream, not by both.
        const HRESULT hr = CVorlBaseFilter::Run(tStart);
        if (SUCCEEDED(hr) && m_endOfStreamReached)
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        return hr;
    }
    STDMETHODIMP Stop() override
    {
        CAutoLock lock(&m_csFilter);
        m_endOfStreamReached = false;
        return CVorlBaseFilter::Stop();
    }

    STDMETHODIMP SetPrerollRequest(DWORD dwPreroll) override
    {
        IVDxPin* pPin = GetInputPin(0);
        return pPin->SetPreroll(dwPreroll);
    }
    STDMETHODIMP GetSampleCount(long* pCount) override
    {
        CheckPointer(pCount, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCount = static_cast<long>(m_records.size());
        return S_OK;
    }
    STDMETHODIMP GetSample(long index, VdxTestSampleRecord* pRecord) override
    {
        CheckPointer(pRecord, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // Indexes follow the order of arrival from 0: with three records, 2 is the last valid
        // index and 3 gives E_INVALIDARG.
        if (index < 0 || index >= static_cast<long>(m_records.size()))
            return E_INVALIDARG;
        *pRecord = m_records[static_cast<size_t>(index)];
        return S_OK;
    }
    // Reads from the bytes of all recorded samples laid end to end. Nothing marks where a sample
    // begins; a caller finds that by adding up lActual of the records before it.
    STDMETHODIMP GetData(long offset, long bytes, BYTE* pData, long* pCopied) override
    {
        CheckPointer(pCopied, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCopied = 0;
        // A null pData is allowed for a request of 0 bytes. On failure the caller already has 0 in
        // pCopied.
        if (offset < 0 || bytes < 0 || (pData == nullptr && bytes != 0))
            return E_INVALIDARG;
        // An offset past the end gives 0 bytes and S_OK. With 100 bytes held, a request for 64 at
        // offset 90 copies 10; at offset 120 available is raised from -20 to 0.
        const long available = std::max<long>(0, static_cast<long>(m_data.size()) - offset);
        *pCopied = std::min(bytes, available);
        // The start is capped at the end of the data, as an iterator beyond it would be invalid
        // even for a copy of 0 bytes.
        std::copy_n(m_data.begin() + std::min<long>(offset, static_cast<long>(m_data.size())), *pCopied, pData);
        return S_OK;
    }
    STDMETHODIMP GetCounts(VdxTestSinkCounts* pCounts) override
    {
        CheckPointer(pCounts, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCounts = m_counts;
        return S_OK;
    }
    STDMETHODIMP WaitForEndOfStream(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_recordMutex);
        // The predicate is tested before the first wait and after each wake-up: an end of stream
        // that came earlier returns at once, and a notification for another count does not end the
        // wait. S_FALSE means that the time ran out.
        bool arrived = m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                          [this] { return m_counts.endOfStream > 0; });
        return arrived ? S_OK : S_FALSE;
    }
    STDMETHODIMP SetCountOnly(BOOL countOnly) override
    {
        // With this set, Receive still adds to the two received totals but skips the pattern
        // check, the record and the data, so GetSampleCount stands still.
        m_countOnly = countOnly != FALSE;
        return S_OK;
    }
    STDMETHODIMP GetReceivedCount(LONGLONG* pSamples, LONGLONG* pBytes) override
    {
        CheckPointer(pSamples, E_POINTER);
        CheckPointer(pBytes, E_POINTER);
        *pSamples = m_receivedSamples;
        *pBytes = m_receivedBytes;
        return S_OK;
    }
    STDMETHODIMP ClearRecords() override
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_records.clear();
        m_data.clear();
        // This puts endOfStream back to 0, so WaitForEndOfStream waits for a new one.
        // m_endOfStreamReached is left alone: a later Run can still send EC_COMPLETE for the old
        // end of stream.
        m_counts = {};
        m_receivedSamples = 0;
        m_receivedBytes = 0;
        return S_OK;
    }

    void Record(const VdxTestSampleRecord& record, const BYTE* pData)
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // endOfStream returns to 0 only in ClearRecords, so samples that follow a flush or a
        // restart count as late too unless the records were cleared in between.
        if (m_counts.endOfStream > 0)
            ++m_counts.lateSamples;
        m_records.push_back(record);
        m_data.insert(m_data.end(), pData, pData + record.lActual);
    }
    // Applies the change under the mutex and wakes the waiters after letting it go, so that they
    // do not block on it again at once.
    template <typename Change>
    void Count(Change change)
    {
        {
            std::lock_guard<std::mutex> lock(m_recordMutex);
            change(m_counts);
        }
        m_changed.notify_all();
    }
    void CompleteStream()
    {
        // The count goes first and wakes WaitForEndOfStream, so a test may be running again before
        // EC_COMPLETE has been sent.
        Count([](VdxTestSinkCounts& counts) { ++counts.endOfStream; });
        CAutoLock lock(&m_csFilter);
        // Set even if the event goes out right away, because a Run after a pause has to report it
        // again.
        m_endOfStreamReached = true;
        if (m_State == State_Running)
            NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    void ForgetEndOfStream()
    {
        CAutoLock lock(&m_csFilter);
        m_endOfStreamReached = false;
    }

    // Set by the application, read by the streaming thread; the counts only by it while it streams.
    std::atomic<bool> m_countOnly{false};
    std::atomic<LONGLONG> m_receivedSamples{0};
    std::atomic<LONGLONG> m_receivedBytes{0};

private:
    bool m_endOfStreamReached = false;   // guarded by the filter lock
    std::mutex m_recordMutex;
    std::condition_variable m_changed;
    std::vector<VdxTestSampleRecord> m_records;
    std::vector<BYTE> m_data;
    VdxTestSinkCounts m_counts = {};
};

CSinkPin::CSinkPin(LPCWSTR pObjectName, CVdxTestSink* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
    : CVorlInputPin(pObjectName, pFilter, pLock, phr, pName), m_pSink(pFilter)
{
}

STDMETHODIMP CSinkPin::Receive(IMediaSample* pSample)
{
    // Held to the end of the call, because m_SampleProps describes just the current sample and is
    // read until the record is complete.
    CAutoLock lock(&m_receiveLock);
    HRESULT hr = CVorlInputPin::Receive(pSample);
    // Any result but S_OK leaves here, S_FALSE included: a sample that the base turned down is
    // neither counted nor recorded.
    if (hr != S_OK)
        return hr;
    // Samples arrive one at a time (the lock above): the counts need no read-modify-write of their own.
    m_pSink->m_receivedSamples.store(m_pSink->m_receivedSamples.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_relaxed);
    m_pSink->m_receivedBytes.store(m_pSink->m_receivedBytes.load(std::memory_order_relaxed) + m_SampleProps.lActual,
                                   std::memory_order_relaxed);
    if (m_pSink->m_countOnly.load(std::memory_order_relaxed))
        return S_OK;
    // Zeroed, so that properties the sample does not offer read as 0 or FALSE.
    VdxTestSampleRecord record{};
    record.tStart = m_SampleProps.tStart;
    record.tStop = m_SampleProps.tStop;
    record.dwSampleFlags = m_SampleProps.dwSampleFlags;
    record.lActual = m_SampleProps.lActual;
    record.dwThreadId = GetCurrentThreadId();
    BYTE* pData = nullptr;
    record.bPatternIntact = SUCCEEDED(pSample->GetPointer(&pData)) && pData != nullptr;
    // The sample number is worked out from the start time: a sample starting at 3 *
    // kSampleDuration is compared with the bytes of sample 3. The check therefore relies on
    // upstream keeping the times of the source.
    const long number = static_cast<long>(record.tStart / kSampleDuration);
    // Stops at the first byte that differs. An empty sample counts as intact once its pointer was
    // obtained.
    for (long j = 0; record.bPatternIntact && j < record.lActual; ++j)
        record.bPatternIntact = pData[j] == TestSampleByte(number, j);
    IVDxMediaSample* pProps = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSample, reinterpret_cast<void**>(&pProps)))) {
        record.bFrameworkSample = TRUE;
        pProps->GetSequenceNumber(&record.dwSequenceNumber);
        pProps->GetOverrange(&record.bOverrange);
        pProps->GetScale(&record.dScale);
        pProps->GetStatusMark(&record.bStatusMark);
        pProps->GetRecordStart(&record.bRecordStart);
        pProps->GetRecordEnd(&record.bRecordEnd);
        pProps->GetStreamEnd(&record.bStreamEnd);
        pProps->GetNewTimeBase(&record.bNewTimeBase);
        pProps->GetRecordTime(&record.dRecordTimeStart, &record.dRecordTimeEnd, &record.bRecordTimeValid);
        pProps->Release();
    }
    IVDxMediaSampleProp* pSampleTime = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&pSampleTime)))) {
        pSampleTime->GetSampleTime(&record.dSampleTimeStart, &record.dSampleTimeEnd);
        pSampleTime->Release();
    }
    // The result is stored as well, since the two media times mean something only if it reports
    // success.
    record.hrMediaTime = pSample->GetMediaTime(&record.llMediaStart, &record.llMediaStop);
    m_pSink->Record(record, pData);
    return S_OK;
}

STDMETHODIMP CSinkPin::EndOfStream()
{
    // Waits for a Receive in progress, so the last sample is recorded before the end of stream is
    // counted; otherwise it could land in lateSamples.
    CAutoLock lock(&m_receiveLock);
    // A disabled stream ends too: only the state and a flush count here.
    HRESULT hr = CBaseInputPin::CheckStreaming();
    // During a flush this is S_FALSE: the end of stream belongs to the discarded data and is not
    // counted.
    if (hr != S_OK)
        return hr;
    m_pSink->CompleteStream();
    return S_OK;
}

STDMETHODIMP CSinkPin::BeginFlush()
{
    m_pSink->Count([](VdxTestSinkCounts& counts) { ++counts.beginFlush; });
    // A flush ends a stream: the end of stream is reported again only when a new one arrives.
    m_pSink->ForgetEndOfStream();
    return CVorlInputPin::BeginFlush();
}

STDMETHODIMP CSinkPin::EndFlush()
{
    m_pSink->Count([](VdxTestSinkCounts& counts) { ++counts.endFlush; });
    return CVorlInputPin::EndFlush();
}

STDMETHODIMP CSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // segmentStart keeps only the latest start, while newSegment tells how many segments came.
    m_pSink->Count([tStart](VdxTestSinkCounts& counts) {
        ++counts.newSegment;
        counts.segmentStart = tStart;
    });
    return CVorlInputPin::NewSegment(tStart, tStop, dRate);
}

} // namespace

CUnknown* CALLBACK CreateVdxTestSink(LPUNKNOWN pUnk, HRESULT* phr)
{
    auto* pFilter = new (std::nothrow) CVdxTestSink(pUnk);
    HRESULT hr = pFilter != nullptr ? pFilter->AddInputPin() : E_OUTOFMEMORY;
    // A new CUnknown has a reference count of 0, so plain delete takes it back here; deleting null
    // does nothing.
    if (FAILED(hr)) {
        delete pFilter;
        pFilter = nullptr;
    }
    if (phr != nullptr)
        *phr = hr;
    return pFilter;
}
