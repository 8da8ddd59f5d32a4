/*
 * Holds the non-template helpers behind the framework pins' IPin and IVDxPin methods: they format
 * a pin's id, read its attachment object and start the walk to the nearest framework pins.
 */
#include "vdxbaseclasses/vorlpinshared.h"

#include <cwchar>

namespace Vorlane {
namespace Pins {

HRESULT QueryPinId(CVorlBaseFilter* pFilter, const CBasePin* pPin, LPWSTR* pId)
{
    CheckPointer(pId, E_POINTER);
    *pId = nullptr;
    // Index 0 becomes id "1"; an index of -1 becomes 0 and is refused below.
    const int number = pFilter->GetPinIndex(pPin) + 1;
    if (number < 1)
        return VFW_E_NOT_FOUND;
    // The largest 32-bit number, 2147483647, takes 10 characters and a terminator, so 12 are
    // enough.
    constexpr size_t kCharacters = 12;
    *pId = static_cast<LPWSTR>(CoTaskMemAlloc(kCharacters * sizeof(WCHAR)));
    if (*pId == nullptr)
        return E_OUTOFMEMORY;
    // After a formatting failure the buffer's content is undefined, so it is cut to an empty,
    // terminated string.
    if (std::swprintf(*pId, kCharacters, L"%d", number) < 0)
        (*pId)[0] = L'\0';
    return S_OK;
}

HRESULT GetAttachment(IUnknown* pAttachment, IUnknown** ppAttachment)
{
    CheckPointer(ppAttachment, E_POINTER);
    if (pAttachment == nullptr)
        return E_FAIL;
    return GetInterface(pAttachment, reinterpret_cast<void**>(ppAttachment));
}

HRESULT QueryAttachment(IUnknown* pAttachment, REFIID iid, void** ppInterface)
{
    CheckPointer(ppInterface, E_POINTER);
    if (pAttachment == nullptr)
        return E_FAIL;
    return pAttachment->QueryInterface(iid, ppInterface);
}

HRESULT FindNearestVDxPins(IPin* pPin, PIN_DIRECTION direction, CVorlInterfaceList& pins)
{
    // The direction must be pPin's own, otherwise the walk returns E_INVALIDARG.
    return CVorlBaseFilter::WalkConnectedVDxPins(direction, pPin, IID_IVDxPin, pins);
}

} // namespace Pins
} // namespace Vorlane
