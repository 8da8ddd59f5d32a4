#include "vdxbaseclasses/vorlbasefilter.h"

#include "platform/com/interfacetable.h"
#include "tools/common/text/vorltext.h"
#include "vdxbaseclasses/vorlinputpin.h"
#include "vdxbaseclasses/vorloutputpin.h"

#include <algorithm>
#include <climits>
#include <cwctype>

namespace {

// The pin id's number: leading blanks, one sign, then digits up to the first other character; 0 when
// no digit follows. Saturates instead of overflowing (no pin has such a number).
int ParsePinNumber(LPCWSTR pId)
{
    while (std::iswspace(*pId))
        ++pId;
    bool negative = false;
    // One sign at most is read: "-3" gives -3, while "+-3" stops at the second sign without a
    // digit and gives 0.
    if (*pId == L'+' || *pId == L'-')
        negative = *pId++ == L'-';
    long long value = 0;
    // The cap is applied at each digit, so value stays within INT_MAX and the next value * 10 + 9
    // still fits in a long long. "12ab" gives 12.
    for (; *pId >= L'0' && *pId <= L'9'; ++pId)
        value = std::min<long long>(value * 10 + (*pId - L'0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

HRESULT MakePinName(LPCWSTR pFormat, int pinNumber, BSTR* pbstrName)
{
    *pbstrName = SysAllocString(Vorlane::Text::FormatString(pFormat, pinNumber));
    // SysAllocString answers null when memory runs out, so on failure the caller's pointer is null
    // and there is nothing to free.
    return *pbstrName != nullptr ? S_OK : E_OUTOFMEMORY;
}

// AddInputPin and AddOutputPin: number, name, create, insert; everything undone on a failure.
template <typename Pin, typename Create, typename Insert, typename Name>
HRESULT AddPin(int& pinNumber, LPCWSTR pObjectName, Name name, Create create, Insert insert)
{
    // Counted up first because the name and the pin both need the new number: with two pins made
    // so far, the third is named from 3.
    ++pinNumber;
    BSTR bstrName = nullptr;
    HRESULT hr = name(pinNumber, &bstrName);
    Pin* pPin = nullptr;
    if (SUCCEEDED(hr)) {
        hr = create(pObjectName, bstrName, pinNumber, &pPin);
        // Freed whether or not create succeeded; the pin keeps its own copy of the name.
        SysFreeString(bstrName);
        // A success without a pin is turned into a failure here, since insert would call AddRef
        // through the null pointer.
        if (SUCCEEDED(hr) && pPin == nullptr)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr))
        hr = insert(pPin);
    if (FAILED(hr)) {
        // Giving the number back lets the next attempt use it again, so a failed third pin leaves
        // no gap in the names.
        --pinNumber;
        // Deleted rather than released, because a new pin carries no reference until it is
        // inserted. When naming or creating failed, pPin is normally null and delete does nothing.
        delete pPin;
        return hr;
    }
    return S_OK;
}

template <typename Pin>
void InsertPin(std::vector<Pin*>& pins, Pin* pPin)
{
    pins.push_back(pPin);
    pPin->AddListReference();
}

template <typename Pin>
bool RemovePin(std::vector<Pin*>& pins, Pin* pPin)
{
    auto found = std::find(pins.begin(), pins.end(), pPin);
    if (found == pins.end())
        return false;
    pins.erase(found);
    pPin->ReleaseListReference();
    return true;
}

template <typename Pin>
void RemoveAllPins(std::vector<Pin*>& pins)
{
    for (Pin* pPin : pins)
        pPin->ReleaseListReference();
    pins.clear();
}

template <typename Pin>
Pin* PinAt(const std::vector<Pin*>& pins, int i)
{
    // A negative i is rejected before the cast to size_t, which would turn it into a huge number.
    return i >= 0 && static_cast<size_t>(i) < pins.size() ? pins[static_cast<size_t>(i)] : nullptr;
}

template <typename Pin>
int PositionOf(const std::vector<Pin*>& pins, const CBasePin* pPin)
{
    for (size_t i = 0; i < pins.size(); ++i) {
        if (static_cast<const CBasePin*>(pins[i]) == pPin)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

CVorlBaseFilter::CVorlBaseFilter(LPCWSTR pObjectName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pObjectName, pUnk, &m_csFilter, clsid),
      CPersistStream(pUnk, nullptr),
      m_inputPinNumber(0),
      m_outputPinNumber(0),
      m_hNotifyWindow(nullptr),
      m_stateMessage(0),
      m_connectionMessage(0),
      m_dataChangeMessage(0)
{
}

CVorlBaseFilter::~CVorlBaseFilter()
{
    // The lists and the lock are members, so they still exist while this body releases the pins.
    RemoveAllInputPins();
    RemoveAllOutputPins();
}

HRESULT STDMETHODCALLTYPE CVorlBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    using Entry = Platform::InterfaceEntry<CVorlBaseFilter>;
    static constexpr Entry kInterfaces[] = {
        {IID_IVDxNotifyPropertyPage, Entry::As<IVDxNotifyPropertyPage>},
        {IID_IPersistStream, Entry::As<IPersistStream>},
        {IID_ISpecifyPropertyPages, Entry::As<ISpecifyPropertyPages>},
    };
    return Platform::QueryInterfaceFromTable(this, kInterfaces, riid, ppv,
                                             [&] { return CBaseFilter::NonDelegatingQueryInterface(riid, ppv); });
}

CBasePin* CVorlBaseFilter::GetPin(int n)
{
    if (n < 0)
        return nullptr;
    const int inputs = static_cast<int>(m_inputPins.size());
    if (n < inputs)
        return GetInputPin(n);
    // With two inputs, n = 3 asks for output 1. An index past the last output gets null from
    // GetOutputPin.
    return GetOutputPin(n - inputs);
}

HRESULT CVorlBaseFilter::FindConnectedVDxPins(PIN_DIRECTION direction, IPin* pStartPin, REFIID iid,
                                              CVorlInterfaceList& found)
{
    return WalkConnectedVDxPins(direction, pStartPin, iid, found);
}

HRESULT CVorlBaseFilter::AddInputPin()
{
    CAutoLock lock(&m_csFilter);
    // InsertInputPin takes the filter lock again inside this call, which works because a critical
    // section can be re-entered by the thread that owns it.
    return AddPin<CVorlInputPin>(
        m_inputPinNumber, L"Input",
        [this](int number, BSTR* pName) { return GetInputPinName(number, pName); },
        [this](LPCWSTR pObject, BSTR name, int number, CVorlInputPin** ppPin) {
            return CreateInputPin(pObject, name, number, ppPin);
        },
        [this](CVorlInputPin* pPin) { return InsertInputPin(pPin); });
}

HRESULT CVorlBaseFilter::AddOutputPin()
{
    CAutoLock lock(&m_csFilter);
    return AddPin<CVorlOutputPin>(
        m_outputPinNumber, L"Output",
        [this](int number, BSTR* pName) { return GetOutputPinName(number, pName); },
        [this](LPCWSTR pObject, BSTR name, int number, CVorlOutputPin** ppPin) {
            return CreateOutputPin(pObject, name, number, ppPin);
        },
        [this](CVorlOutputPin* pPin) { return InsertOutputPin(pPin); });
}

HRESULT CVorlBaseFilter::InsertInputPin(CVorlInputPin* pPin)
{
    CAutoLock lock(&m_csFilter);
    InsertPin(m_inputPins, pPin);
    return S_OK;
}

HRESULT CVorlBaseFilter::InsertOutputPin(CVorlOutputPin* pPin)
{
    CAutoLock lock(&m_csFilter);
    InsertPin(m_outputPins, pPin);
    return S_OK;
}

HRESULT CVorlBaseFilter::RemoveInputPin(CVorlInputPin* pPin)
{
    CAutoLock lock(&m_csFilter);
    if (!RemovePin(m_inputPins, pPin))
        return E_INVALIDARG;
    // Raising the version tells existing pin enumerators that their view of the filter is out of
    // date.
    IncrementPinVersion();
    return S_OK;
}

HRESULT CVorlBaseFilter::RemoveOutputPin(CVorlOutputPin* pPin)
{
    CAutoLock lock(&m_csFilter);
    if (!RemovePin(m_outputPins, pPin))
        return E_INVALIDARG;
    IncrementPinVersion();
    return S_OK;
}

void CVorlBaseFilter::RemoveAllInputPins()
{
    CAutoLock lock(&m_csFilter);
    RemoveAllPins(m_inputPins);
}

void CVorlBaseFilter::RemoveAllOutputPins()
{
    CAutoLock lock(&m_csFilter);
    RemoveAllPins(m_outputPins);
}

HRESULT CVorlBaseFilter::GetInputPinName(int pinNumber, BSTR* pbstrName)
{
    return MakePinName(L"Input%d", pinNumber, pbstrName);
}

HRESULT CVorlBaseFilter::GetOutputPinName(int pinNumber, BSTR* pbstrName)
{
    return MakePinName(L"Output%d", pinNumber, pbstrName);
}

CVorlInputPin* CVorlBaseFilter::GetInputPin(int i)
{
    return PinAt(m_inputPins, i);
}

CVorlOutputPin* CVorlBaseFilter::GetOutputPin(int i)
{
    return PinAt(m_outputPins, i);
}

int CVorlBaseFilter::GetPinIndex(const CBasePin* pPin)
{
    int position = PositionOf(m_inputPins, pPin);
    if (position >= 0)
        return position;
    position = PositionOf(m_outputPins, pPin);
    // With two inputs, the output at position 1 gets index 3, the same index that GetPin maps back
    // to it.
    return position >= 0 ? static_cast<int>(m_inputPins.size()) + position : -1;
}

BOOL CVorlBaseFilter::AreAllInputsEnabled()
{
    for (CVorlInputPin* pPin : m_inputPins) {
        if (!pPin->IsStreamEnabled())
            return FALSE;
    }
    return TRUE;
}

HRESULT CVorlBaseFilter::CheckDisableInputsOnPause(BOOL*)
{
    // S_FALSE is a success code, but Pause acts on S_OK alone, so by default the inputs keep their
    // state.
    return S_FALSE;
}

HRESULT CVorlBaseFilter::GetAllInputsEnabled(BOOL* pbEnabled)
{
    *pbEnabled = AreAllInputsEnabled();
    return S_OK;
}

HRESULT CVorlBaseFilter::CheckReceiveConnection(CVorlInputPin*, IPin*, const AM_MEDIA_TYPE*)
{
    return S_OK;
}

STDMETHODIMP CVorlBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    CheckPointer(ppPin, E_POINTER);
    *ppPin = nullptr;
    CheckPointer(Id, E_POINTER);
    // Ids count from 1: "3" asks for index 2. Text without a number gives 0, hence index -1, for
    // which GetPin answers null.
    CBasePin* pPin = GetPin(ParsePinNumber(Id) - 1);
    if (pPin == nullptr)
        return VFW_E_NOT_FOUND;
    // GetInterface adds the reference that the caller must release.
    return GetInterface(static_cast<IPin*>(pPin), reinterpret_cast<void**>(ppPin));
}
