/*
 * Runs a filter's state machine over the pins that the derived class supplies through GetPinCount
 * and GetPin. State changes walk the connected pins under m_pLock: Pause activates them, Run
 * starts them and Stop deactivates them. JoinFilterGraph stores the graph and its event sink,
 * which NotifyEvent and ReconnectPin then rely on. Pin enumeration goes through a versioned
 * enumerator fed by PinEnumTraits, and registration hands the setup record to the system's filter
 * mapper.
 */
#include "basefilter.h"

#include "basepin.h"
#include "versionedenum.h"
#include "platform/com/interfacetable.h"

#include <cwchar>

namespace {

struct PinEnumTraits
{
    static LONG Version(CBaseFilter* pFilter) { return pFilter->GetPinVersion(); }
    // S_FALSE stands for no pin at this position, both past the end and for a slot where GetPin
    // gives null.
    static HRESULT Item(CBaseFilter* pFilter, int position, IPin** ppPin)
    {
        if (position >= pFilter->GetPinCount())
            return S_FALSE;
        CBasePin* pPin = pFilter->GetPin(position);
        if (pPin == nullptr)
            return S_FALSE;
        return GetInterface(static_cast<IPin*>(pPin), reinterpret_cast<void**>(ppPin));
    }
    static void Free(IPin* pPin) { pPin->Release(); }
    // CBaseFilter reaches IUnknown through more than one base, so a direct conversion would be
    // ambiguous; going by way of IBaseFilter picks one.
    static IUnknown* Owner(CBaseFilter* pFilter) { return static_cast<IBaseFilter*>(pFilter); }
};

using CEnumPins = CVersionedEnumerator<IEnumPins, IPin, CBaseFilter, PinEnumTraits>;

WCHAR* CopyWideString(LPCWSTR pText)
{
    // Counts the terminator too, so "Demux" takes 6 characters. The non-throwing new turns a lack
    // of memory into null, which JoinFilterGraph reports as E_OUTOFMEMORY.
    size_t length = std::wcslen(pText) + 1;
    auto* pCopy = new (std::nothrow) WCHAR[length];
    if (pCopy != nullptr)
        std::wmemcpy(pCopy, pText, length);
    return pCopy;
}

// IAMovieSetup's work: the filter's setup record through the system's filter mapper.
HRESULT RegisterSetupData(const AMOVIESETUP_FILTER* pSetup, BOOL bRegister)
{
    if (pSetup == nullptr)
        return S_FALSE;
    IFilterMapper2* pMapper = nullptr;
    // COM must already be initialised for the calling thread, or this fails and the error goes
    // back through Register or Unregister.
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr))
        return hr;
    hr = AMovieSetupRegisterFilter2(pSetup, pMapper, bRegister);
    pMapper->Release();
    return hr;
}

} // namespace

CBaseFilter::CBaseFilter(LPCWSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk),
      m_State(State_Stopped),
      m_pClock(nullptr),
      m_tStart(0),
      m_clsid(clsid),
      m_pLock(pLock),
      m_pName(nullptr),
      m_pGraph(nullptr),
      m_pSink(nullptr),
      m_PinVersion(1)
{
}

CBaseFilter::~CBaseFilter()
{
    delete[] m_pName;
    if (m_pClock != nullptr)
        m_pClock->Release();
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CBaseFilter>;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer answers
    // for all three.
    static constexpr Entry kInterfaces[] = {
        {IID_IBaseFilter, Entry::As<IBaseFilter>},
        {IID_IMediaFilter, Entry::As<IBaseFilter>},
        {IID_IPersist, Entry::As<IBaseFilter>},
        {IID_IAMovieSetup, Entry::As<IAMovieSetup>},
    };
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CUnknown::NonDelegatingQueryInterface(riid, ppv); });
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID)
{
    CheckPointer(pClsID, E_POINTER);
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT hrResult = S_OK;
    if (m_State != State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (pPin != nullptr && pPin->IsConnected()) {
                HRESULT hr = pPin->Inactive();
                // Keeps the first failure but goes on, so that the remaining connected pins are
                // told to stop too. An input pin without an allocator returns VFW_E_NO_ALLOCATOR,
                // for example, and Stop reports that although the filter still ends up stopped.
                if (FAILED(hr) && SUCCEEDED(hrResult))
                    hrResult = hr;
            }
        }
    }
    m_State = State_Stopped;
    return hrResult;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Only the step out of Stopped activates pins. Coming from Running, this changes m_State alone
    // and the pins are not called.
    if (m_State == State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (pPin != nullptr && pPin->IsConnected()) {
                HRESULT hr = pPin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Pins have to be active before they run. Pause takes m_pLock again on this thread, so the
        // lock must allow nested entry.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pPin = GetPin(i);
            if (pPin != nullptr && pPin->IsConnected()) {
                HRESULT hr = pPin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State)
{
    CheckPointer(State, E_POINTER);
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock)
{
    CAutoLock lock(m_pLock);
    // The new clock gains its reference before the old one loses its own; if both are the same
    // object, the reverse order could destroy it.
    if (pClock != nullptr)
        pClock->AddRef();
    if (m_pClock != nullptr)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock)
{
    CheckPointer(pClock, E_POINTER);
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock != nullptr)
        m_pClock->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream)
{
    if (m_pClock == nullptr)
        return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr))
        return hr;
    // In units of 100 ns: with m_tStart at 10,000,000 and the clock at 25,000,000 the result is
    // 15,000,000, or 1.5 seconds. Before the start time it is negative.
    rtStream = now - m_tStart;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    return CEnumPins::Create(this, ppEnum);
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    CheckPointer(ppPin, E_POINTER);
    *ppPin = nullptr;
    CheckPointer(Id, E_POINTER);
    CAutoLock lock(m_pLock);
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pPin = GetPin(i);
        if (pPin == nullptr)
            continue;
        LPWSTR pId = nullptr;
        if (SUCCEEDED(pPin->QueryId(&pId)) && pId != nullptr) {
            bool match = std::wcscmp(pId, Id) == 0;
            // QueryId allocates the string for its caller, so it is freed here, before the match
            // can return from the loop.
            CoTaskMemFree(pId);
            if (match)
                return GetInterface(static_cast<IPin*>(pPin), reinterpret_cast<void**>(ppPin));
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    CheckPointer(pInfo, E_POINTER);
    // JoinFilterGraph replaces the name and the graph under the lock.
    CAutoLock lock(m_pLock);
    pInfo->achName[0] = L'\0';
    // lstrcpynW cuts a long name to fit and still writes the terminator: achName has 128
    // characters, so a name of 200 keeps its first 127.
    if (m_pName != nullptr)
        lstrcpynW(pInfo->achName, m_pName, static_cast<int>(sizeof(pInfo->achName) / sizeof(WCHAR)));
    pInfo->pGraph = m_pGraph;
    // The caller gets a counted graph pointer and must release it, although the filter itself
    // holds the graph uncounted.
    if (m_pGraph != nullptr)
        m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    // Cleared first so that leaving a graph, with pGraph null, also silences NotifyEvent.
    m_pSink = nullptr;
    if (m_pGraph != nullptr) {
        // Held without a reference: the graph outlives its membership of this filter.
        if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink))))
            m_pSink->Release();
        else
            m_pSink = nullptr;
    }
    delete[] m_pName;
    m_pName = nullptr;
    if (pName != nullptr) {
        m_pName = CopyWideString(pName);
        if (m_pName == nullptr)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register()
{
    return RegisterSetupData(GetSetupData(), TRUE);
}

STDMETHODIMP CBaseFilter::Unregister()
{
    return RegisterSetupData(GetSetupData(), FALSE);
}

LONG CBaseFilter::GetPinVersion()
{
    // Exchanging 0 for 0 never changes the value; it serves as an atomic read to match
    // InterlockedIncrement.
    return InterlockedCompareExchange(&m_PinVersion, 0, 0);
}

void CBaseFilter::IncrementPinVersion()
{
    InterlockedIncrement(&m_PinVersion);
}

BOOL CBaseFilter::IsStopped()
{
    return m_State == State_Stopped;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    IMediaEventSink* pSink = m_pSink;
    if (pSink == nullptr)
        return E_NOTIMPL;
    // EC_COMPLETE names the filter that sent it.
    if (EventCode == EC_COMPLETE && EventParam2 == 0)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt)
{
    if (m_pGraph == nullptr)
        return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = nullptr;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2)))) {
        HRESULT hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    // This older call has no parameter for a type, so pmt is dropped here.
    return m_pGraph->Reconnect(pPin);
}
