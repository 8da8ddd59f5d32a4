/*
 * Ties a COM class-object registration to the lifetime of a C++ object.
 */
#include "tests/support/registeredclassobject.h"

#include <objbase.h>

namespace TestSupport {

// m_cookie is declared before m_result, so its zero initialiser runs before this call fills it in.
CRegisteredClassObject::CRegisteredClassObject(REFCLSID clsid, IUnknown* pClassObject)
    : m_result(::CoRegisterClassObject(clsid, pClassObject, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie))
{
}

CRegisteredClassObject::~CRegisteredClassObject()
{
    if (SUCCEEDED(m_result))
        ::CoRevokeClassObject(m_cookie);
}

} // namespace TestSupport
