// The pins' AttachmentMethod03 to AttachmentMethod20: each calls the method at the same position of
// the pin's attachment object, seen through its IVDxObject, with the caller's arguments, and returns its
// result; E_FAIL when the pin has no attachment object. One definition for the input and output pins.
#pragma once

#include "include/vdxinterfaces.h"

namespace Vorlane {
namespace Pins {

// Calls method on pAttachment's IVDxObject: E_FAIL for no object, the query's failure for an object
// without IVDxObject (a caller of SetAttachment may hand in any object).
template <typename... Params, typename... Args>
HRESULT CallAttachment(IUnknown* pAttachment, HRESULT (STDMETHODCALLTYPE IVDxObject::*method)(Params...),
                       Args... args)
{
    if (pAttachment == nullptr)
        return E_FAIL;
    IVDxObject* pObject = nullptr;
    HRESULT hr = pAttachment->QueryInterface(IID_IVDxObject, reinterpret_cast<void**>(&pObject));
    if (FAILED(hr))
        return hr;
    hr = (pObject->*method)(args...);
    pObject->Release();
    return hr;
}

} // namespace Pins
} // namespace Vorlane

// Declares and defines the eighteen forwarders on the class's m_pAttachment, in position order.
#define VORL_ATTACHMENT_METHOD(number, name, params, args)                                         \
    virtual HRESULT AttachmentMethod##number params                                                 \
    {                                                                                               \
        return Vorlane::Pins::CallAttachment(m_pAttachment, &IVDxObject::name, args);               \
    }

#define VORL_ATTACHMENT_METHODS                                                                     \
    VORL_ATTACHMENT_METHOD(03, GetCode, (LONG* p), p)                                               \
    VORL_ATTACHMENT_METHOD(04, SetCode, (LONG v), v)                                                \
    VORL_ATTACHMENT_METHOD(05, GetName, (BSTR* p), p)                                               \
    VORL_ATTACHMENT_METHOD(06, SetName, (LPCOLESTR v), v)                                           \
    VORL_ATTACHMENT_METHOD(07, GetUnit, (BSTR* p), p)                                               \
    VORL_ATTACHMENT_METHOD(08, SetUnit, (LPCOLESTR v), v)                                           \
    VORL_ATTACHMENT_METHOD(09, GetFullScale, (double* p), p)                                        \
    VORL_ATTACHMENT_METHOD(10, SetFullScale, (double v), v)                                         \
    VORL_ATTACHMENT_METHOD(11, IsEqual, (IUnknown* v), v)                                           \
    VORL_ATTACHMENT_METHOD(12, TakeOver, (IUnknown* v), v)                                          \
    virtual HRESULT AttachmentMethod13()                                                            \
    {                                                                                               \
        return Vorlane::Pins::CallAttachment(m_pAttachment, &IVDxObject::Clear);                    \
    }                                                                                               \
    VORL_ATTACHMENT_METHOD(14, GetChangeCount, (DWORD* p), p)                                       \
    VORL_ATTACHMENT_METHOD(15, GetValueA, (LONG_PTR* p), p)                                         \
    VORL_ATTACHMENT_METHOD(16, SetValueA, (LONG_PTR v), v)                                          \
    VORL_ATTACHMENT_METHOD(17, GetValueB, (LONG_PTR* p), p)                                         \
    VORL_ATTACHMENT_METHOD(18, SetValueB, (LONG_PTR v), v)                                          \
    VORL_ATTACHMENT_METHOD(19, CopyTo, (IUnknown* v), v)                                            \
    VORL_ATTACHMENT_METHOD(20, Clone, (IUnknown** p), p)
