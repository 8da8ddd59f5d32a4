/*
 * Each scripted step is logged before its scripted result is looked at, so a step told to fail
 * still shows in the log. The objects form a chain: CreateInstance yields the mapper,
 * RegisterFilter the moniker, BindToStorage the bag, and Write records what finally reaches it.
 * Each object holds the next as a bare pointer that the test must keep alive; references are added
 * only for the caller.
 */
#include "tests/vdxbaseclasses/scriptedfiltermapper.h"

namespace RegisterTest {

STDMETHODIMP CScriptedPropertyBag::Write(LPCOLESTR pszPropName, VARIANT* pVar)
{
    m_log.push_back("Write");
    m_name = pszPropName != nullptr ? pszPropName : L"";
    m_type = pVar != nullptr ? pVar->vt : static_cast<VARTYPE>(VT_EMPTY);
    // bstrVal is read only for VT_BSTR, as the variant's union holds something else otherwise. A
    // null pVar has become VT_EMPTY above, so it is not dereferenced here.
    m_text = m_type == VT_BSTR && pVar->bstrVal != nullptr ? pVar->bstrVal : L"";
    return m_writeResult;
}

STDMETHODIMP CScriptedMoniker::BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj)
{
    m_log.push_back("BindToStorage");
    m_toLeftGiven = pmkToLeft != nullptr;
    m_askedFor = riid;
    if (pbc != nullptr) {
        // This reference is the one Adopt takes over; it keeps the context alive after the caller
        // lets go.
        pbc->AddRef();
        m_bindContext = ComRef<IBindCtx>::Adopt(pbc);
    }
    *ppvObj = nullptr;
    if (FAILED(m_bindResult))
        return m_bindResult;
    return m_pBag->QueryInterface(riid, ppvObj);
}

STDMETHODIMP CScriptedFilterMapper::CreateCategory(REFCLSID, DWORD, LPCWSTR)
{
    m_log.push_back("CreateCategory");
    return m_createCategoryResult;
}

STDMETHODIMP CScriptedFilterMapper::UnregisterFilter(const CLSID*, LPCOLESTR, REFCLSID)
{
    m_log.push_back("UnregisterFilter");
    return m_unregisterFilterResult;
}

STDMETHODIMP CScriptedFilterMapper::RegisterFilter(REFCLSID, LPCWSTR, IMoniker** ppMoniker, const CLSID*, LPCOLESTR,
                                                   const REGFILTER2* prf2)
{
    m_log.push_back("RegisterFilter");
    // A shallow copy: pointers inside m_record still refer to the caller's data and are valid only
    // as long as that is.
    if (prf2 != nullptr)
        m_record = *prf2;
    if (FAILED(m_registerFilterResult))
        return m_registerFilterResult;
    if (ppMoniker != nullptr && m_pMoniker != nullptr) {
        m_pMoniker->AddRef();
        *ppMoniker = m_pMoniker;
    }
    return m_registerFilterResult;
}

STDMETHODIMP CMapperFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    m_log.push_back("CreateInstance");
    *ppv = nullptr;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (FAILED(m_createResult))
        return m_createResult;
    return m_pMapper->QueryInterface(riid, ppv);
}

} // namespace RegisterTest
