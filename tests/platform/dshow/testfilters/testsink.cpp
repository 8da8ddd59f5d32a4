// The test sink: one input pin that records every sample it takes and every end of stream, and
// tells the graph of the end of stream as a renderer does.
#include "testfilters.h"

#include "platform/com/interfacetable.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

class CTestSink;

// The streaming side of the sink: it checks the type, turns a sample into a record and passes it
// to CTestSink. EndOfStream takes m_receiveLock first and the filter's m_lock inside it, so code
// that holds m_lock must not go on to wait for m_receiveLock.
class CTestSinkPin final : public CBaseInputPin
{
public:
    CTestSinkPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        // Subtype A is refused. Only the length of the format block is checked, not its value, so
        // the source's kSourceFormatB passes as well as the sink's own kSinkFormatB.
        bool accepted = *pmt->Type() == MEDIATYPE_DshowTest && *pmt->Subtype() == MEDIASUBTYPE_DshowTestB &&
                        *pmt->FormatType() == FORMAT_DshowTest && pmt->FormatLength() == sizeof(DWORD);
        return accepted ? S_OK : S_FALSE;
    }

    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        MakeDshowTestType(pmt, MEDIASUBTYPE_DshowTestB, kSinkFormatB);
        return S_OK;
    }

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    // S_OK says that Receive may block, which makes a COutputQueue that asks the pin deliver from
    // a thread of its own.
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

private:
    // Not owned: the filter deletes the pin in its destructor and so outlives it.
    CTestSink* m_pSink;
    CCritSec m_receiveLock;   // samples and end of stream arrive one at a time
};

// Keeps two kinds of state apart. What the graph must be told depends on m_endOfStreamReached
// under m_lock, and is reset by a stop or a flush. What tests read is under m_recordMutex and
// stays through both until ClearRecords.
class CTestSink final : public CBaseFilter, public IDshowTestSink, public IAMFilterMiscFlags
{
public:
    // The pin is given the address of m_lock; m_pPin is declared last, so the lock is already
    // constructed by then.
    CTestSink(LPUNKNOWN pUnk, HRESULT* phr)
        : CBaseFilter(L"Dshow Test Sink", pUnk, &m_lock, CLSID_DshowTestSink), m_pPin(new CTestSinkPin(this, &m_lock, phr))
    {
    }
    ~CTestSink() override { delete m_pPin; }

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        using Entry = Platform::InterfaceEntry<CTestSink>;
        static constexpr Entry kInterfaces[] = {
            {IID_IDshowTestSink, Entry::As<IDshowTestSink>},
            {IID_IAMFilterMiscFlags, Entry::As<IAMFilterMiscFlags>},
        };
        // Interfaces that are not in the table go on to the base class.
        return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                                 [&] { return CBaseFilter::NonDelegatingQueryInterface(riid, ppv); });
    }

    int GetPinCount() override { return 1; }
    // No reference is added for the caller.
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }
    LPAMOVIESETUP_FILTER GetSetupData() override { return const_cast<LPAMOVIESETUP_FILTER>(&g_DshowTestSinkSetup); }

    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // As a renderer: EC_COMPLETE only while running. An end of stream that arrives while paused (the
    // source may deliver everything before the graph runs) is reported at Run, and again at every later
    // Run until the filter stops or flushes.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override
    {
        // Held over both the state change and the check. An end of stream on another thread
        // therefore comes either before, and is reported here, or after, and finds the filter
        // running; it is neither lost nor reported twice.
        CAutoLock lock(&m_lock);
        const HRESULT hr = CBaseFilter::Run(tStart);
        if (SUCCEEDED(hr) && m_endOfStreamReached)
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        return hr;
    }

    STDMETHODIMP Stop() override
    {
        CAutoLock lock(&m_lock);
        // Otherwise the next Run would report the end of the stream that was just stopped.
        m_endOfStreamReached = false;
        return CBaseFilter::Stop();
    }

    // Called by the pin for each end of stream it accepts. The flag is set in any state, and stays
    // set after the event is sent, since Run relies on it.
    void CompleteStream()
    {
        CAutoLock lock(&m_lock);
        m_endOfStreamReached = true;
        if (m_State == State_Running)
            NotifyEvent(EC_COMPLETE, S_OK, 0);
    }

    void ForgetEndOfStream()
    {
        CAutoLock lock(&m_lock);
        m_endOfStreamReached = false;
    }

    STDMETHODIMP GetSampleCount(long* pCount) override
    {
        CheckPointer(pCount, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCount = static_cast<long>(m_records.size());
        return S_OK;
    }

    STDMETHODIMP GetSample(long index, DshowTestSampleRecord* pRecord) override
    {
        CheckPointer(pRecord, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        if (index < 0 || index >= static_cast<long>(m_records.size()))
            return E_INVALIDARG;
        *pRecord = m_records[static_cast<size_t>(index)];
        return S_OK;
    }

    STDMETHODIMP GetEndOfStreamCount(long* pCount) override
    {
        CheckPointer(pCount, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCount = m_endOfStreamCount;
        return S_OK;
    }

    STDMETHODIMP GetLateSampleCount(long* pCount) override
    {
        CheckPointer(pCount, E_POINTER);
        std::lock_guard<std::mutex> lock(m_recordMutex);
        *pCount = m_lateSampleCount;
        return S_OK;
    }

    STDMETHODIMP WaitForEndOfStream(DWORD milliseconds) override
    {
        // The condition is tested before waiting, so an end that has already arrived returns at
        // once. The count outlives a stop, so without ClearRecords a second run would be answered
        // by the first one's end.
        std::unique_lock<std::mutex> lock(m_recordMutex);
        bool arrived = m_endOfStream.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                              [this] { return m_endOfStreamCount > 0; });
        return arrived ? S_OK : S_FALSE;
    }

    STDMETHODIMP ClearRecords() override
    {
        // m_endOfStreamReached is left alone: an end that arrived while paused is still reported
        // at Run after the records are cleared.
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_records.clear();
        m_endOfStreamCount = 0;
        m_lateSampleCount = 0;
        return S_OK;
    }

    void Record(const DshowTestSampleRecord& record)
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // A late sample is counted and also stored: sample, end, sample gives two records and one
        // late. A second run without ClearRecords would count all its samples as late.
        if (m_endOfStreamCount > 0)
            ++m_lateSampleCount;
        m_records.push_back(record);
    }

    void RecordEndOfStream()
    {
        {
            std::lock_guard<std::mutex> lock(m_recordMutex);
            ++m_endOfStreamCount;
        }
        m_endOfStream.notify_all();
    }

    CCritSec m_lock;

private:
    std::mutex m_recordMutex;
    std::condition_variable m_endOfStream;
    std::vector<DshowTestSampleRecord> m_records;
    long m_endOfStreamCount = 0;
    long m_lateSampleCount = 0;
    bool m_endOfStreamReached = false;  // guarded by m_lock
    CTestSinkPin* m_pPin;
};

CTestSinkPin::CTestSinkPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(L"Dshow Test Sink Input", pFilter, pLock, phr, L"Input"), m_pSink(pFilter)
{
}

STDMETHODIMP CTestSinkPin::Receive(IMediaSample* pSample)
{
    // Keeps the order of records the same as the order of arrival, and keeps m_SampleProps from
    // being overwritten while it is read below.
    CAutoLock lock(&m_receiveLock);
    // Must come first, because the base class fills m_SampleProps. Anything but S_OK, S_FALSE
    // included, goes back to the caller and the sample is not recorded.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    DshowTestSampleRecord record{};
    record.tStart = m_SampleProps.tStart;
    record.tStop = m_SampleProps.tStop;
    record.dwSampleFlags = m_SampleProps.dwSampleFlags;
    record.lActual = m_SampleProps.lActual;
    record.dwThreadId = GetCurrentThreadId();
    // The number comes from the start time, not from a counter, so a lost sample does not spoil
    // the check of later ones. A start of 3000 gives 3, whose byte 5 must be 7 * 3 + 5 = 26.
    long number = static_cast<long>(m_SampleProps.tStart / kSampleDuration);
    BYTE* pData = nullptr;
    record.bDataIntact = SUCCEEDED(pSample->GetPointer(&pData)) && pData != nullptr;
    // The flag is also the loop condition, so the first wrong byte ends the comparison and a
    // failed GetPointer skips it.
    for (long j = 0; record.bDataIntact && j < m_SampleProps.lActual; ++j)
        record.bDataIntact = pData[j] == TestSampleByte(number, j);
    m_pSink->Record(record);
    return S_OK;
}

STDMETHODIMP CTestSinkPin::EndOfStream()
{
    CAutoLock lock(&m_receiveLock);
    // An end of stream that the pin may not take now is neither counted nor reported to the graph.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // Wakes WaitForEndOfStream before the graph is told, so a test returning from that wait cannot
    // assume that EC_COMPLETE has been sent.
    m_pSink->RecordEndOfStream();
    m_pSink->CompleteStream();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::BeginFlush()
{
    // Does not take m_receiveLock, so a Receive in progress cannot hold up the flush here.
    m_pSink->ForgetEndOfStream();
    return CBaseInputPin::BeginFlush();
}

} // namespace

CUnknown* CALLBACK CreateDshowTestSink(LPUNKNOWN pUnk, HRESULT* phr)
{
    // A null return means that memory ran out. The constructor passes phr on to the base class and
    // the pin, so callers should look at it even when they get an object.
    auto* pFilter = new (std::nothrow) CTestSink(pUnk, phr);
    if (pFilter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return pFilter;
}
