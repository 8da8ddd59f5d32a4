/*
 * Streams a reader's samples as timed media samples from a thread that the output pin owns. The
 * filter object holds what that thread works from (media type, reader, preroll) and takes back its
 * results through CountSent and EndStream. Activating the pin starts the thread and deactivating
 * joins it; in between, Stream cuts the record into blocks, and SendBlock fills, stamps and
 * delivers each one. The application's thread reads the counters and the error while streaming
 * goes on, so the counters are atomic and the text has a lock.
 */
#include "examples/resample/signalsource.h"

#include "examples/resample/commanderror.h"
#include "examples/resample/ownedfilter.h"
#include "include/vdxinterfaces.h"
#include "include/vdxmediatypes.h"
#include "vdxbaseclasses/vorloutputpin.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace ResampleCommand {

namespace {

// {385CB6E3-E471-4EC7-A752-140F4F7160A3}: the command's source, known only inside the command.
const GUID CLSID_ResampleCommandSource = {0x385cb6e3, 0xe471, 0x4ec7, {0xa7, 0x52, 0x14, 0x0f, 0x4f, 0x71, 0x60, 0xa3}};

class CSignalSourcePin final : public CVorlOutputPin
{
public:
    CSignalSourcePin(LPCWSTR pObjectName, CSignalSource* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
        : CVorlOutputPin(pObjectName, pFilter, pLock, phr, pName, FALSE), m_pSource(pFilter)
    {
    }
    // A std::thread destroyed while joinable ends the process, so the thread is joined here if it
    // was not before.
    ~CSignalSourcePin() override { StopThread(); }

    // Just one type is offered and accepted, the one built from the input's format in the filter's
    // constructor.
    HRESULT CheckMediaType(const CMediaType* pmt) override { return *pmt == m_pSource->MediaType() ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        return iPosition > 0 ? VFW_S_NO_MORE_ITEMS : pmt->Set(m_pSource->MediaType());
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    void Stream();
    // Sends samples [first, first + count) of the record; the signal's samples come from the reader.
    HRESULT SendBlock(uint64_t first, long count, bool signal, bool last);
    void StopThread();

    CSignalSource* m_pSource;
    std::thread m_thread;
    // Set by the thread that stops the graph and tested by the streaming thread between blocks.
    std::atomic<bool> m_stop{false};
    DWORD m_preroll = 0;     // of the record being sent
    long m_bytesPerSample = 0;
};

HRESULT CSignalSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    ALLOCATOR_PROPERTIES request = *pRequest;
    // Raises the request to at least four buffers of one full block each, 16384 bytes for 4-byte
    // samples, and keeps larger wishes from downstream.
    request.cBuffers = std::max<long>(request.cBuffers, 4);
    request.cbBuffer = std::max<long>(request.cbBuffer, kSourceBlockSamples * static_cast<long>(m_pSource->MediaType().lSampleSize));
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than asked. SendBlock fills up to a whole
    // block without looking at the buffer's size, so less is refused here.
    return actual.cbBuffer < request.cbBuffer || actual.cBuffers < request.cBuffers ? E_FAIL : S_OK;
}

HRESULT CSignalSourcePin::Active()
{
    HRESULT hr = CVorlOutputPin::Active();
    // A pin without a connection has nowhere to send to and starts no thread, which is no failure.
    if (FAILED(hr) || !IsConnected())
        return hr;
    // Assigning to a joinable std::thread would end the process, so an earlier thread is joined
    // first. StopThread sets m_stop, which is why the flag is cleared after it and not before.
    StopThread();
    m_stop = false;
    m_thread = std::thread(&CSignalSourcePin::Stream, this);
    return S_OK;
}

HRESULT CSignalSourcePin::Inactive()
{
    // Set before the base class decommits, so that the woken thread sees a stop and does not
    // report its failed buffer request as a stream error. The join has to wait until after the
    // decommit, or it could wait for a thread that is itself stuck waiting for a buffer.
    m_stop = true;
    // Decommitting wakes a thread that waits for a buffer.
    HRESULT hr = CVorlOutputPin::Inactive();
    StopThread();
    return hr;
}

void CSignalSourcePin::StopThread()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT CSignalSourcePin::SendBlock(uint64_t first, long count, bool signal, bool last)
{
    const double rate = m_pSource->Rate();
    // Units of 100 ns from the start of the record, leading zeros included: sample 4096 at 48000
    // Hz gives 853333. Both times come from sample positions, so rounding does not add up and each
    // block starts where the last one stopped.
    REFERENCE_TIME tStart = static_cast<REFERENCE_TIME>(static_cast<double>(first) * 1e7 / rate);
    REFERENCE_TIME tStop = static_cast<REFERENCE_TIME>(static_cast<double>(first + count) * 1e7 / rate);
    IMediaSample* pSample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&pSample, &tStart, &tStop, 0);
    if (FAILED(hr))
        return hr;
    BYTE* pData = nullptr;
    pSample->GetPointer(&pData);
    const size_t bytes = static_cast<size_t>(count) * m_bytesPerSample;
    if (signal) {
        // A short read gives the buffer back and records its own text. Stream reports the returned
        // failure once more, but EndStream keeps the first text.
        if (m_pSource->Reader().Read(pData, bytes) != bytes) {
            pSample->Release();
            m_pSource->EndStream(E_FAIL, L"the input file ended before its sample data did");
            return E_FAIL;
        }
    } else {
        std::memset(pData, 0, bytes);
    }
    // The last block of a part is mostly shorter than the buffer, so the length in use is set.
    pSample->SetActualDataLength(static_cast<long>(bytes));
    pSample->SetTime(&tStart, &tStop);
    pSample->SetSyncPoint(TRUE);
    pSample->SetDiscontinuity(first == 0);
    pSample->SetPreroll(!signal);
    IVDxMediaSample* pProps = nullptr;
    hr = pSample->QueryInterface(IID_IVDxMediaSample, reinterpret_cast<void**>(&pProps));
    if (FAILED(hr)) {
        pSample->Release();
        m_pSource->EndStream(hr, L"the source's buffers have no framework properties (is vdxframework.dll registered?)");
        return hr;
    }
    // Record time 0 is the first signal sample: the preroll before it has times at or below 0, the
    // zeros after it positive times, by which the filter learns the signal's length.
    const double recordStart = (static_cast<double>(first) - m_preroll) / rate;
    // With a preroll of 100 samples at 1000 Hz the record starts at -0.1 s and sample 100 lies at
    // 0. One record makes up the whole stream, so its last block ends both.
    pProps->SetRecordStart(first == 0);
    pProps->SetRecordTime(recordStart, recordStart + count / rate, TRUE);
    pProps->SetRecordEnd(last);
    pProps->SetStreamEnd(last);
    pProps->Release();
    hr = Deliver(pSample);
    pSample->Release();
    // Only accepted blocks are counted. S_FALSE from downstream is a success code but means that
    // no more samples are wanted, and Stream stops on it as well.
    if (hr == S_OK)
        m_pSource->CountSent(static_cast<uint64_t>(count), signal);
    return hr;
}

void CSignalSourcePin::Stream()
{
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Read once per run, so the layout of the record stays fixed while it is being sent.
    m_preroll = m_pSource->PrerollAsked();
    m_bytesPerSample = static_cast<long>(m_pSource->MediaType().lSampleSize);
    const uint64_t signalEnd = m_preroll + m_pSource->SignalSampleCount();
    const uint64_t total = signalEnd + m_preroll;
    const double rate = m_pSource->Rate();
    DeliverNewSegment(0, static_cast<REFERENCE_TIME>(static_cast<double>(total) * 1e7 / rate), 1.0);
    HRESULT hr = S_OK;
    // A preroll of 100 and a signal of 5000 samples give a total of 5200, sent as blocks of 100,
    // 4096, 904 and 100. With a total of 0 the loop is skipped and only the end of the stream is
    // delivered.
    for (uint64_t k = 0; k < total && !m_stop; ) {
        // The blocks never mix preroll and signal samples.
        const uint64_t segmentEnd = k < m_preroll ? m_preroll : (k < signalEnd ? signalEnd : total);
        const long count = static_cast<long>(std::min<uint64_t>(kSourceBlockSamples, segmentEnd - k));
        hr = SendBlock(k, count, k >= m_preroll && k < signalEnd, k + count == total);
        if (hr != S_OK)
            break;
        k += static_cast<uint64_t>(count);
    }
    // A stop, or S_FALSE from downstream, sends neither an end of stream nor an error.
    if (hr == S_OK && !m_stop) {
        DeliverEndOfStream();
    } else if (FAILED(hr) && !m_stop) {
        // The filter's error object is on this thread: its text goes with the failure.
        m_pSource->EndStream(hr, L"streaming failed: " + ComErrorText(hr));
    }
    if (SUCCEEDED(hrCom))
        CoUninitialize();
}

} // namespace

CSignalSource::CSignalSource(const WAVEFORMATEX& format, uint64_t sampleCount, SampleReader& reader)
    : CVorlBaseFilter(L"Signal source", nullptr, CLSID_ResampleCommandSource),
      m_rate(format.nSamplesPerSec),
      m_sampleCount(sampleCount),
      m_reader(reader)
{
    // The double-rate wave kind: the rate behind the filter is the input rate times a factor, which a
    // double holds exactly enough but a wave audio type only when it comes out whole.
    VDXDOUBLERATEWAVEFORMAT block = {};
    block.wFormatTag = format.wFormatTag;
    block.nChannels = format.nChannels;
    block.dSamplesPerSec = format.nSamplesPerSec;
    block.nBlockAlign = format.nBlockAlign;
    block.wBitsPerSample = format.wBitsPerSample;
    block.dAvgBytesPerSec = block.dSamplesPerSec * format.nBlockAlign;
    m_mediaType.InitMediaType();
    m_mediaType.SetType(&MEDIATYPE_VDxDoubleRateWave);
    m_mediaType.SetSubtype(&MEDIASUBTYPE_VDxSamples);
    m_mediaType.SetFormatType(&FORMAT_VDxDoubleRateWave);
    m_mediaType.bFixedSizeSamples = TRUE;
    m_mediaType.lSampleSize = format.nBlockAlign;
    m_mediaType.SetFormat(reinterpret_cast<const BYTE*>(&block), sizeof(block));
}

HRESULT CSignalSource::CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlOutputPin** ppPin)
{
    HRESULT hr = S_OK;
    *ppPin = new (std::nothrow) CSignalSourcePin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
    // The nothrow new gives null when memory runs out; otherwise the result is what the
    // constructor left in hr.
    return *ppPin != nullptr ? hr : E_OUTOFMEMORY;
}

HRESULT CSignalSource::OnOutputPrerollChanged(CVorlOutputPin* pPin, DWORD dwPreroll)
{
    // Kept here for the streaming thread, which sends this many zeros on each side of the signal,
    // and for the summary.
    m_preroll = dwPreroll;
    return CVorlBaseFilter::OnOutputPrerollChanged(pPin, dwPreroll);
}

void CSignalSource::EndStream(HRESULT hr, const std::wstring& error)
{
    {
        CAutoLock lock(&m_errorLock);
        // The first error wins: later calls are mostly consequences of it. The result code below
        // follows the same rule, as the exchange succeeds only while it is still S_OK.
        if (m_streamError.empty())
            m_streamError = error;
    }
    HRESULT expected = S_OK;
    m_streamResult.compare_exchange_strong(expected, hr);
    // Raised after the text is stored, so whoever handles the event finds it.
    NotifyEvent(EC_ERRORABORT, hr, 0);
}

std::wstring CSignalSource::StreamError() const
{
    // The lock is held until the returned copy has been made.
    CAutoLock lock(&m_errorLock);
    return m_streamError;
}

CSignalSource* CreateSignalSource(const WAVEFORMATEX& format, uint64_t sampleCount, SampleReader& reader,
                                  IBaseFilter** ppFilter)
{
    return HandOutFilter(new CSignalSource(format, sampleCount, reader), &CVorlBaseFilter::AddOutputPin, ppFilter,
                         L"source filter");
}

} // namespace ResampleCommand
