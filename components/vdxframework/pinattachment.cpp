/*
 * An attachment is one Content record behind a mutex, together with a count of the changes made to
 * it. Single members pass through the Read and Write helpers, which take a pointer to the member,
 * and whole records through Snapshot and Replace. Other objects are reached only through their
 * IVDxObject interface, so comparing and taking over work with any implementation of it. No method
 * calls another object while it holds its own lock, which keeps two attachments that read each
 * other from deadlocking.
 */
#include "components/vdxframework/pinattachment.h"

#include <oleauto.h>

#include <new>
#include <utility>

namespace VDxFramework {
namespace {

// Frees the string it holds however the reading ends.
class CBstrHolder
{
public:
    CBstrHolder() = default;
    // Two holders of one string would free it twice.
    CBstrHolder(const CBstrHolder&) = delete;
    CBstrHolder& operator=(const CBstrHolder&) = delete;
    ~CBstrHolder() { SysFreeString(m_bstr); }
    // For one use per holder: a second string written here would replace the first without freeing
    // it.
    BSTR* Out() { return &m_bstr; }
    // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR has
    // length 0 and gives an empty text.
    std::wstring Text() const { return std::wstring(m_bstr != nullptr ? m_bstr : L"", SysStringLen(m_bstr)); }

private:
    BSTR m_bstr = nullptr;
};

// Reads the whole content of any attachment object through its IVDxObject. Throws std::bad_alloc.
HRESULT ReadContent(IUnknown* pObject, CVDxPinAttachment::Content& content)
{
    if (pObject == nullptr)
        return E_POINTER;
    IVDxObject* object = nullptr;
    HRESULT hr = pObject->QueryInterface(IID_IVDxObject, reinterpret_cast<void**>(&object));
    if (FAILED(hr))
        return hr;
    CBstrHolder name;
    CBstrHolder unit;
    // Values are gathered in a local record, so a getter that fails halfway leaves the caller's
    // content untouched.
    CVDxPinAttachment::Content read;
    hr = object->GetCode(&read.code);
    if (SUCCEEDED(hr))
        hr = object->GetName(name.Out());
    if (SUCCEEDED(hr))
        hr = object->GetUnit(unit.Out());
    if (SUCCEEDED(hr))
        hr = object->GetFullScale(&read.fullScale);
    if (SUCCEEDED(hr))
        hr = object->GetValueA(&read.valueA);
    if (SUCCEEDED(hr))
        hr = object->GetValueB(&read.valueB);
    // The reference is dropped before the result is tested, which covers both outcomes, and before
    // the texts are built, since an exception from those would skip it.
    object->Release();
    if (FAILED(hr))
        return hr;
    read.name = name.Text();
    read.unit = unit.Text();
    content = std::move(read);
    return S_OK;
}

} // namespace

bool CVDxPinAttachment::Content::operator==(const Content& other) const
{
    // The doubles are compared exactly, without tolerance, so a full scale that is NaN makes a
    // record unequal even to itself. The change count is not part of the record and plays no role.
    return code == other.code && name == other.name && unit == other.unit && fullScale == other.fullScale &&
           valueA == other.valueA && valueB == other.valueB;
}

template <typename T>
HRESULT CVDxPinAttachment::ReadMember(T Content::*member, T* pValue)
{
    if (pValue == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pValue = m_content.*member;
    return S_OK;
}

template <typename T>
HRESULT CVDxPinAttachment::WriteMember(T Content::*member, T value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content.*member = std::move(value);
    // Each write counts, even one that stores the value already there: setting code 5 twice adds
    // two.
    ++m_changeCount;
    return S_OK;
}

HRESULT CVDxPinAttachment::WriteText(std::wstring Content::*member, LPCOLESTR pszText)
{
    // A null text is stored as an empty one and still counts as a change.
    try {
        // The copy is made before the lock is taken; a move into place cannot fail.
        return WriteMember(member, std::wstring(pszText != nullptr ? pszText : L""));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CVDxPinAttachment::ReadText(std::wstring Content::*member, BSTR* pbstr)
{
    if (pbstr == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reference is valid only under the lock, so the string is allocated while it is held. An
    // empty text yields an empty but non-null BSTR, which leaves null to mean that memory ran out.
    const std::wstring& text = m_content.*member;
    *pbstr = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
    return *pbstr != nullptr ? S_OK : E_OUTOFMEMORY;
}

CVDxPinAttachment::Content CVDxPinAttachment::Snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The returned copy is complete before the lock is released, so its members all belong to the
    // same state.
    return m_content;
}

// Taken by value: a copy that fails leaves the content as it was.
void CVDxPinAttachment::Replace(Content content)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_content = std::move(content);
    // A whole record counts as one change, where setting its six members one by one would count
    // six.
    ++m_changeCount;
}

STDMETHODIMP CVDxPinAttachment::GetCode(LONG* plCode)
{
    return ReadMember(&Content::code, plCode);
}

STDMETHODIMP CVDxPinAttachment::SetCode(LONG lCode)
{
    return WriteMember(&Content::code, lCode);
}

STDMETHODIMP CVDxPinAttachment::GetName(BSTR* pbstrName)
{
    return ReadText(&Content::name, pbstrName);
}

STDMETHODIMP CVDxPinAttachment::SetName(LPCOLESTR pszName)
{
    return WriteText(&Content::name, pszName);
}

STDMETHODIMP CVDxPinAttachment::GetUnit(BSTR* pbstrUnit)
{
    return ReadText(&Content::unit, pbstrUnit);
}

STDMETHODIMP CVDxPinAttachment::SetUnit(LPCOLESTR pszUnit)
{
    return WriteText(&Content::unit, pszUnit);
}

STDMETHODIMP CVDxPinAttachment::GetFullScale(double* pdFullScale)
{
    return ReadMember(&Content::fullScale, pdFullScale);
}

STDMETHODIMP CVDxPinAttachment::SetFullScale(double dFullScale)
{
    return WriteMember(&Content::fullScale, dFullScale);
}

STDMETHODIMP CVDxPinAttachment::GetValueA(LONG_PTR* pValue)
{
    return ReadMember(&Content::valueA, pValue);
}

STDMETHODIMP CVDxPinAttachment::SetValueA(LONG_PTR value)
{
    return WriteMember(&Content::valueA, value);
}

STDMETHODIMP CVDxPinAttachment::GetValueB(LONG_PTR* pValue)
{
    return ReadMember(&Content::valueB, pValue);
}

STDMETHODIMP CVDxPinAttachment::SetValueB(LONG_PTR value)
{
    return WriteMember(&Content::valueB, value);
}

STDMETHODIMP CVDxPinAttachment::GetChangeCount(DWORD* pdwCount)
{
    if (pdwCount == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pdwCount = m_changeCount;
    return S_OK;
}

STDMETHODIMP CVDxPinAttachment::IsEqual(IUnknown* pOther)
{
    // The other object is read before Snapshot takes this object's lock. The mutex is not
    // recursive, so holding it during the read would hang when an object is compared with itself.
    try {
        Content other;
        const HRESULT hr = ReadContent(pOther, other);
        if (FAILED(hr))
            return hr;
        return Snapshot() == other ? S_OK : S_FALSE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// The source is read before this object's lock is taken, so taking over from itself is harmless.
STDMETHODIMP CVDxPinAttachment::TakeOver(IUnknown* pSource)
{
    try {
        Content source;
        const HRESULT hr = ReadContent(pSource, source);
        if (FAILED(hr))
            return hr;
        Replace(std::move(source));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CVDxPinAttachment::Clear()
{
    try {
        // Clearing a record that is already empty still raises the change count.
        Replace(Content());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CVDxPinAttachment::CopyTo(IUnknown* pTarget)
{
    if (pTarget == nullptr)
        return E_POINTER;
    IVDxObject* target = nullptr;
    HRESULT hr = pTarget->QueryInterface(IID_IVDxObject, reinterpret_cast<void**>(&target));
    if (FAILED(hr))
        return hr;
    // The target calls back into this object's getters, each of which takes the lock, so none may
    // be held here.
    hr = target->TakeOver(static_cast<IVDxObject*>(this));
    target->Release();
    return hr;
}

STDMETHODIMP CVDxPinAttachment::Clone(IUnknown** ppClone)
{
    if (ppClone == nullptr)
        return E_POINTER;
    *ppClone = nullptr;
    try {
        // Both the snapshot and the allocation can throw, and *ppClone is still null then. On
        // success the clone's first reference passes to the caller.
        auto* clone = new CVDxPinAttachment(Snapshot());
        *ppClone = static_cast<IVDxObject*>(clone);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace VDxFramework
