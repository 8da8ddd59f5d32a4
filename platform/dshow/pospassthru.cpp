/*
 * Answers seeking calls by handing them to whatever lies upstream of an input pin. Each seeking or
 * position method wraps its arguments in a lambda and gives it to Forward, which has GetPeer find
 * the upstream interface, makes the call and drops the reference again. No position, rate or peer
 * is kept between calls, so a reconnected pin is followed at once. The object lives inside an
 * aggregate: CreatePosPassThru hands out its non-delegating IUnknown, through which the owner
 * controls its lifetime.
 */
#include "pospassthru.h"

#include "platform/com/interfacetable.h"

#include <new>

namespace {

// The interface ids of the two interfaces passed upstream (control.h declares no __uuidof).
template <class I>
const IID& PeerIid();
// The primary template has no body, so asking for a third interface fails when the program is
// built, not when it runs.
template <>
const IID& PeerIid<IMediaSeeking>()
{
    return IID_IMediaSeeking;
}
template <>
const IID& PeerIid<IMediaPosition>()
{
    return IID_IMediaPosition;
}

// The pin pointer is set once and holds no reference, so this object must not be called after the
// pin is gone.
class CPosPassThru final : public CUnknown, public IMediaSeeking, public IMediaPosition
{
public:
    CPosPassThru(LPUNKNOWN pAgg, IPin* pPin) : CUnknown(L"CPosPassThru", pAgg), m_pPin(pPin) {}

    // AddRef, Release and QueryInterface of both interfaces go to the aggregate's owner, which
    // keeps COM identity: from either interface a client gets back to the owner's IUnknown.
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        using Entry = Platform::InterfaceEntry<CPosPassThru>;
        // IDispatch resolves through IMediaPosition, which derives from it; IMediaSeeking derives
        // from IUnknown alone. The table has no entry for IUnknown, and the lambda offers
        // CUnknown's own answer as the fallback.
        static constexpr Entry kInterfaces[] = {
            {IID_IMediaSeeking, Entry::As<IMediaSeeking>},
            {IID_IMediaPosition, Entry::As<IMediaPosition>},
            {IID_IDispatch, Entry::As<IMediaPosition>},
        };
        return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                                 [&] { return CUnknown::NonDelegatingQueryInterface(riid, ppv); });
    }

    // IDispatch of IMediaPosition: no type information is offered.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override
    {
        CheckPointer(pctinfo, E_POINTER);
        *pctinfo = 0;
        return S_OK;
    }
    // Without type information a name cannot be turned into a DISPID, so clients call
    // IMediaPosition through its vtable.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source, const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;
    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;
private:
    // The upstream object that answers I: the connected pin, else its filter.
    template <class I>
    HRESULT GetPeer(I** ppPeer)
    {
        *ppPeer = nullptr;
        if (m_pPin == nullptr)
            return VFW_E_NOT_CONNECTED;
        IPin* pConnected = nullptr;
        HRESULT hr = m_pPin->ConnectedTo(&pConnected);
        if (FAILED(hr) || pConnected == nullptr)
            return VFW_E_NOT_CONNECTED;
        hr = pConnected->QueryInterface(PeerIid<I>(), reinterpret_cast<void**>(ppPeer));
        if (FAILED(hr)) {
            // The filter is asked only when the pin itself lacks the interface. QueryPinInfo
            // returns pFilter with a reference of its own, so it is released whether or not the
            // query on it succeeded.
            PIN_INFO info{};
            if (SUCCEEDED(pConnected->QueryPinInfo(&info)) && info.pFilter != nullptr) {
                hr = info.pFilter->QueryInterface(PeerIid<I>(), reinterpret_cast<void**>(ppPeer));
                info.pFilter->Release();
            }
        }
        pConnected->Release();
        // Whatever code the last query failed with, the caller sees E_NOTIMPL, distinct from
        // VFW_E_NOT_CONNECTED for a pin with nothing upstream. On success the reference in *ppPeer
        // keeps the peer alive after pConnected is released.
        return FAILED(hr) ? E_NOTIMPL : S_OK;
    }

    template <class I, class F>
    HRESULT Forward(F call)
    {
        I* pPeer = nullptr;
        HRESULT hr = GetPeer(&pPeer);
        if (FAILED(hr))
            return hr;
        // The peer's result is returned unchanged, success codes such as S_FALSE included. The
        // reference from GetPeer lasts just for this call.
        hr = call(pPeer);
        pPeer->Release();
        return hr;
    }

    IPin* m_pPin;   // no reference: the pin belongs to the filter that owns this object
};

// Pointers are passed on unchecked in this and the following methods, so the peer decides what a
// null one means. When no peer is found, the call is not made and the output stays as the caller
// left it.
STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* pCapabilities)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* pCapabilities)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->CheckCapabilities(pCapabilities); });
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* pFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->IsFormatSupported(pFormat); });
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* pFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->QueryPreferredFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* pFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* pFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->IsUsingTimeFormat(pFormat); });
}

// The format is kept by the peer, not here; after a reconnection the new peer's own format
// applies.
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* pFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->SetTimeFormat(pFormat); });
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* pDuration)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetDuration(pDuration); });
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* pStop)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetStopPosition(pStop); });
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetCurrentPosition(pCurrent); });
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source, const GUID* pSourceFormat)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat); });
}

// Both position pointers can work in two directions: with AM_SEEKING_ReturnTime in the flags the
// peer writes the resulting time back, straight into the caller's variables.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags); });
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetPositions(pCurrent, pStop); });
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetAvailable(pEarliest, pLatest); });
}

STDMETHODIMP CPosPassThru::SetRate(double dRate)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->SetRate(dRate); });
}

STDMETHODIMP CPosPassThru::GetRate(double* pdRate)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetRate(pdRate); });
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* pllPreroll)
{
    return Forward<IMediaSeeking>([&](IMediaSeeking* pPeer) { return pPeer->GetPreroll(pllPreroll); });
}

// From here on the calls go to IMediaPosition, where times are REFTIME, seconds in a double. No
// conversion to or from IMediaSeeking takes place, so a peer with only IMediaSeeking makes these
// methods return E_NOTIMPL.
STDMETHODIMP CPosPassThru::get_Duration(REFTIME* plength)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->get_Duration(plength); });
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME llTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->put_CurrentPosition(llTime); });
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* pllTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->get_CurrentPosition(pllTime); });
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* pllTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->get_StopTime(pllTime); });
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME llTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->put_StopTime(llTime); });
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* pllTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->get_PrerollTime(pllTime); });
}

STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME llTime)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->put_PrerollTime(llTime); });
}

STDMETHODIMP CPosPassThru::put_Rate(double dRate)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->put_Rate(dRate); });
}

STDMETHODIMP CPosPassThru::get_Rate(double* pdRate)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->get_Rate(pdRate); });
}

STDMETHODIMP CPosPassThru::CanSeekForward(LONG* pCanSeekForward)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->CanSeekForward(pCanSeekForward); });
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* pCanSeekBackward)
{
    return Forward<IMediaPosition>([&](IMediaPosition* pPeer) { return pPeer->CanSeekBackward(pCanSeekBackward); });
}
} // namespace

STDAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL, IPin* pPin, IUnknown** ppPassThru)
{
    CheckPointer(ppPassThru, E_POINTER);
    *ppPassThru = nullptr;
    auto* pObject = new (std::nothrow) CPosPassThru(pAgg, pPin);
    if (pObject == nullptr)
        return E_OUTOFMEMORY;
    // The count has to go up on the object itself; AddRef would count on the owner pAgg. The cast
    // below works because INonDelegatingUnknown has the same vtable layout as IUnknown, so the
    // owner's Release on this pointer reaches NonDelegatingRelease.
    pObject->NonDelegatingAddRef();
    *ppPassThru = reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(pObject));
    return S_OK;
}
