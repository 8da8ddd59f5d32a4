/*
 * Makes and breaks the link between two pins and answers queries about it. Connect takes m_pLock
 * and requires a stopped filter, AgreeMediaType gathers candidate types, and AttemptConnection
 * tries one of them, running the overridable checks before it calls the other pin's
 * ReceiveConnection. Whichever side this pin takes, the peer is held in m_Connected with one
 * reference, which a disconnection or a failed attempt gives back. A derived pin must supply
 * CheckMediaType; the other hooks have base versions that it may extend.
 */
#include "basepin.h"

#include "versionedenum.h"
#include "platform/com/interfacetable.h"

#include <cstring>
#include <cwchar>

namespace {

// Adapts the pin's position-based GetMediaType to the generic enumerator. Version and Item go
// through virtual methods, so a derived pin's own list is what gets enumerated.
struct MediaTypeEnumTraits
{
    static LONG Version(CBasePin* pPin) { return pPin->GetMediaTypeVersion(); }
    static HRESULT Item(CBasePin* pPin, int position, AM_MEDIA_TYPE** ppType)
    {
        CMediaType mt;
        // Not only VFW_S_NO_MORE_ITEMS but also an error from GetMediaType becomes S_FALSE here,
        // so a failing pin looks like one whose list has ended.
        if (pPin->GetMediaType(position, &mt) != S_OK)
            return S_FALSE;
        *ppType = CreateMediaType(&mt);
        return *ppType != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    static void Free(AM_MEDIA_TYPE* pType) { DeleteMediaType(pType); }
    static IUnknown* Owner(CBasePin* pPin) { return static_cast<IPin*>(pPin); }
};

using CEnumMediaTypes = CVersionedEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE, CBasePin, MediaTypeEnumTraits>;

} // namespace

// Until NewSegment is called, the segment runs from 0 to the largest time at rate 1.0. The filter
// and lock pointers are kept without a reference, so both must outlive the pin.
CBasePin::CBasePin(LPCWSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr),
      m_pName(nullptr),
      m_Connected(nullptr),
      m_dir(dir),
      m_pLock(pLock),
      m_bRunTimeError(FALSE),
      m_pFilter(pFilter),
      m_pQSink(nullptr),
      m_TypeVersion(1),
      m_tStart(0),
      m_tStop(MAXLONGLONG),
      m_dRate(1.0)
{
    if (pName != nullptr) {
        // The count includes the terminator and is in characters, as wmemcpy expects: "Out" gives
        // 4. When the allocation fails, the pin still exists with a null name, which QueryPinInfo
        // and QueryId treat as empty.
        size_t length = std::wcslen(pName) + 1;
        m_pName = new (std::nothrow) WCHAR[length];
        if (m_pName != nullptr)
            std::wmemcpy(m_pName, pName, length);
        else if (phr != nullptr)
            *phr = E_OUTOFMEMORY;
    }
}

CBasePin::~CBasePin()
{
    if (m_Connected != nullptr)
        m_Connected->Release();
    delete[] m_pName;
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CBasePin>;
    static constexpr Entry kInterfaces[] = {
        {IID_IPin, Entry::As<IPin>},
        {IID_IQualityControl, Entry::As<IQualityControl>},
    };
    // IID_IUnknown is not in the table and is left to CUnknown, which answers with the pin's own
    // non-delegating identity.
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CUnknown::NonDelegatingQueryInterface(riid, ppv); });
}

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef()
{
    // The pin's inherited m_cRef is not touched: a client holding the pin keeps the whole filter
    // alive. For the same reason, releasing a pin does not reach the "delete this" in CUnknown;
    // the pin's lifetime is the filter's business.
    return m_pFilter->AddRef();
}

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease()
{
    return m_pFilter->Release();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pReceivePin, E_POINTER);
    // The lock stays held through the whole negotiation, including the calls into the other pin.
    // It is recursive, so a hook on this thread may take it again.
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (pmt == nullptr)
        return AgreeMediaType(pReceivePin, nullptr);
    HRESULT hr = S_OK;
    CMediaType mt(*pmt, &hr);
    if (FAILED(hr))
        return hr;
    return AgreeMediaType(pReceivePin, &mt);
}

// Tries a full type alone. Otherwise side 0 goes through the receiving pin's types and side 1
// through this pin's, with pmt, if given, as a filter. A side without an enumerator is passed
// over.
HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt)
{
    if (pmt != nullptr && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFirstFailure = S_OK;
    for (int side = 0; side < 2; ++side) {
        IEnumMediaTypes* pEnum = nullptr;
        HRESULT hr = side == 0 ? pReceivePin->EnumMediaTypes(&pEnum) : EnumMediaTypes(&pEnum);
        if (SUCCEEDED(hr) && pEnum != nullptr) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            pEnum->Release();
            if (SUCCEEDED(hr))
                return S_OK;
            // The first specific failure wins over the general one. If side 0 ends with
            // VFW_E_NO_ACCEPTABLE_TYPES and side 1 with E_OUTOFMEMORY, the caller gets
            // E_OUTOFMEMORY.
            if (hr != VFW_E_NO_ACCEPTABLE_TYPES && SUCCEEDED(hrFirstFailure))
                hrFirstFailure = hr;
        }
    }
    return FAILED(hrFirstFailure) ? hrFirstFailure : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmtPartial, IEnumMediaTypes* pEnum)
{
    HRESULT hrFirstFailure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* pType = nullptr;
        ULONG fetched = 0;
        // Anything but one delivered type ends the loop, an enumerator error included; it is then
        // reported as no more types, not as that error.
        if (pEnum->Next(1, &pType, &fetched) != S_OK || fetched != 1 || pType == nullptr)
            break;
        HRESULT hr = S_OK;
        CMediaType mt(*pType, &hr);
        // The local copy lets the enumerator's type be freed at once, so none of the exits below
        // has to do it.
        DeleteMediaType(pType);
        if (FAILED(hr))
            return hr;
        if (pmtPartial != nullptr && !mt.MatchesPartial(pmtPartial))
            continue;
        hr = AttemptConnection(pReceivePin, &mt);
        if (SUCCEEDED(hr))
            return S_OK;
        // A refused type is normal; remember a more specific reason for the caller.
        if (hr != VFW_E_TYPE_NOT_ACCEPTED && SUCCEEDED(hrFirstFailure))
            hrFirstFailure = hr;
    }
    return FAILED(hrFirstFailure) ? hrFirstFailure : VFW_E_NO_ACCEPTABLE_TYPES;
}

// One complete attempt with one type. Each failure path ends in BreakConnect, so a derived pin can
// undo there what its CheckConnect acquired, and the next candidate starts afresh. BreakConnect
// must therefore cope with a connection that was never completed.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt)
{
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr != S_OK) {
        BreakConnect();
        // CheckMediaType may refuse with S_FALSE, which is a success code. Passed on unchanged, it
        // would make TryMediaTypes report a connection that does not exist.
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The peer is recorded before SetMediaType and ReceiveConnection, so hooks and calls back from
    // the other pin can already see it.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr))
                return S_OK;
            // The other pin has accepted by now and holds its side of the connection, so it must
            // be told to let go before this side is dropped.
            pReceivePin->Disconnect();
        }
    }
    AbandonConnection();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

// The passive half of AttemptConnection, run when the other pin drives. The checks come in the
// same order, but there is no search for types: the one offered is taken or refused.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pConnector, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt, &hr);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The connector is recorded first: setting the type may look at the connected pin.
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    AbandonConnection();
    return hr;
}

// Needs a recorded peer, as m_Connected is used without a test. BreakConnect runs here after
// m_Connected is cleared, whereas DisconnectInternal calls it with the peer still set; an override
// has to handle both.
void CBasePin::AbandonConnection()
{
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

// Does not take the lock or check the filter's state; Disconnect does both first. An unconnected
// pin gives S_FALSE. If BreakConnect fails, the peer and its reference are kept, so the pin still
// counts as connected.
HRESULT CBasePin::DisconnectInternal()
{
    if (m_Connected == nullptr)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin)
{
    CheckPointer(pPin, E_POINTER);
    IPin* pConnected = m_Connected;
    *pPin = pConnected;
    if (pConnected == nullptr)
        return VFW_E_NOT_CONNECTED;
    // The caller receives a reference of its own and must release it.
    pConnected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pmt, E_POINTER);
    CAutoLock lock(m_pLock);
    if (m_Connected == nullptr) {
        *pmt = AM_MEDIA_TYPE{};
        // An unconnected pin still fills the structure: no format block, fixed samples of size 1.
        // The caller can thus free it in the usual way despite the error code.
        pmt->lSampleSize = 1;
        pmt->bFixedSizeSamples = TRUE;
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    CheckPointer(pInfo, E_POINTER);
    pInfo->pFilter = m_pFilter;
    // The reference goes out with pInfo->pFilter, and the caller has to release it.
    m_pFilter->AddRef();
    pInfo->achName[0] = L'\0';
    // lstrcpynW cuts the name to fit and terminates it: with MAX_PIN_NAME at 128, at most 127
    // characters are copied.
    if (m_pName != nullptr)
        lstrcpynW(pInfo->achName, m_pName, MAX_PIN_NAME);
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    CheckPointer(pPinDir, E_POINTER);
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id)
{
    CheckPointer(Id, E_POINTER);
    LPCWSTR pName = m_pName != nullptr ? m_pName : L"";
    // Size in bytes with the terminator, so "In" takes (2 + 1) * 2 = 6. The block comes from the
    // COM task allocator because the caller frees it with CoTaskMemFree.
    size_t bytes = (std::wcslen(pName) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*Id == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*Id, pName, bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pmt, E_POINTER);
    HRESULT hr = S_OK;
    CMediaType mt(*pmt, &hr);
    if (FAILED(hr))
        return S_FALSE;
    // The answer is reduced to yes or no: an error from CheckMediaType, like a failed copy above,
    // becomes S_FALSE.
    return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    return CEnumMediaTypes::Create(this, ppEnum);
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream()
{
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc)
{
    CAutoLock lock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

LONG CBasePin::GetMediaTypeVersion()
{
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    return InterlockedCompareExchange(&m_TypeVersion, 0, 0);
}

// To be called when the offered types change, since the enumerator's traits see such a change only
// through this number.
void CBasePin::IncrementTypeVersion()
{
    InterlockedIncrement(&m_TypeVersion);
}

HRESULT CBasePin::Active()
{
    return S_OK;
}

HRESULT CBasePin::Inactive()
{
    // An override that does not call this version leaves the error flag set.
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME)
{
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    // Stores the type that ConnectionMediaType later reports; an override that keeps its own copy
    // should still call this.
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin)
{
    PIN_DIRECTION dir;
    HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    // Two inputs or two outputs cannot be joined. An override that skips this base check loses
    // that protection.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

// The base pin offers no types: the error ends the enumeration at position 0, so only the peer's
// types or a full type given to Connect can lead to a connection.
HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return E_UNEXPECTED;
}
