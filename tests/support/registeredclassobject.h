// A class object put before a class's registered server for the scope of a test: while it stands,
// CoCreateInstance of that class id for an in-process server on the registering thread's apartment
// asks this object, not the server the registry names.
#pragma once

#include <unknwn.h>

namespace TestSupport {

class CRegisteredClassObject
{
public:
    // COM must be initialised on the thread; Result() tells whether the registration took.
    CRegisteredClassObject(REFCLSID clsid, IUnknown* pClassObject);
    // Revokes the registration on the thread that made it.
    ~CRegisteredClassObject();
    CRegisteredClassObject(const CRegisteredClassObject&) = delete;
    CRegisteredClassObject& operator=(const CRegisteredClassObject&) = delete;

    HRESULT Result() const { return m_result; }

private:
    DWORD m_cookie = 0;
    HRESULT m_result;
};

} // namespace TestSupport
