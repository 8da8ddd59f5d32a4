// The pin attachment object (CLSID_VDxPinAttachment): the stream description that a framework output
// pin owns and the input pins behind it share. Its content and methods are described with IVDxObject;
// IVDxAttachmentA and IVDxAttachmentB are views of the same content and share the implementations.
// The content is guarded by a lock: the object may be used from several threads at once.
#pragma once

#include "components/vdxframework/module.h"
#include "include/vdxinterfaces.h"
#include "platform/com/comobject.h"

#include <mutex>
#include <string>

namespace VDxFramework {

class CVDxPinAttachment final
    : public Platform::ComObject<IVDxObject, IVDxAttachmentA, IVDxAttachmentB>
{
public:
    struct Content
    {
        LONG code = 0;
        std::wstring name;
        std::wstring unit;
        double fullScale = 1.0;
        LONG_PTR valueA = 0;
        LONG_PTR valueB = 0;

        bool operator==(const Content& other) const;
    };

    CVDxPinAttachment() = default;
    explicit CVDxPinAttachment(const Content& content) : m_content(content) {}

    // IVDxObject, IVDxAttachmentA, IVDxAttachmentB
    STDMETHODIMP GetCode(LONG* plCode) override;
    STDMETHODIMP SetCode(LONG lCode) override;
    STDMETHODIMP GetName(BSTR* pbstrName) override;
    STDMETHODIMP SetName(LPCOLESTR pszName) override;
    STDMETHODIMP GetUnit(BSTR* pbstrUnit) override;
    STDMETHODIMP SetUnit(LPCOLESTR pszUnit) override;
    STDMETHODIMP GetFullScale(double* pdFullScale) override;
    STDMETHODIMP SetFullScale(double dFullScale) override;
    STDMETHODIMP IsEqual(IUnknown* pOther) override;
    STDMETHODIMP TakeOver(IUnknown* pSource) override;
    STDMETHODIMP Clear() override;
    STDMETHODIMP GetChangeCount(DWORD* pdwCount) override;
    STDMETHODIMP GetValueA(LONG_PTR* pValue) override;
    STDMETHODIMP SetValueA(LONG_PTR value) override;
    STDMETHODIMP GetValueB(LONG_PTR* pValue) override;
    STDMETHODIMP SetValueB(LONG_PTR value) override;
    STDMETHODIMP CopyTo(IUnknown* pTarget) override;
    STDMETHODIMP Clone(IUnknown** ppClone) override;

private:
    ~CVDxPinAttachment() override = default;

    template <typename T>
    HRESULT ReadMember(T Content::*member, T* pValue);
    template <typename T>
    HRESULT WriteMember(T Content::*member, T value);
    HRESULT WriteText(std::wstring Content::*member, LPCOLESTR pszText);
    HRESULT ReadText(std::wstring Content::*member, BSTR* pbstr);
    Content Snapshot();
    void Replace(Content content);

    CModuleLock m_moduleLock;
    std::mutex m_mutex;
    Content m_content;
    DWORD m_changeCount = 0;
};

} // namespace VDxFramework
