// A filter mapper whose answers a test scripts, with the moniker and property bag it hands out and a
// class factory that serves it: each step a caller takes is written to one log, so that a test sees
// which steps a registration took, in what order, and (through their reference counts) that every
// interface obtained was released again.
#pragma once

#include "platform/com/comobject.h"
#include "tests/support/comref.h"

#include <dshow.h>

#include <string>
#include <vector>

namespace RegisterTest {

// The steps taken, by method name, in call order.
using StepLog = std::vector<std::string>;

// Records the name, the variant type and the text of what it is given.
class CScriptedPropertyBag final : public Platform::ComObject<IPropertyBag>
{
public:
    explicit CScriptedPropertyBag(StepLog& log) : m_log(log) {}
    STDMETHODIMP Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

    HRESULT m_writeResult = S_OK;
    std::wstring m_name;
    VARTYPE m_type = VT_EMPTY;
    std::wstring m_text;   // of a VT_BSTR value

private:
    ~CScriptedPropertyBag() override = default;
    StepLog& m_log;
};

// Binds to the bag for storage (or fails as scripted) and holds on to the bind context it was given,
// so that the test can count that context's references after the caller is done. Nothing else is
// implemented.
class CScriptedMoniker final : public Platform::ComObject<IMoniker>
{
public:
    CScriptedMoniker(StepLog& log, IPropertyBag* pBag) : m_log(log), m_pBag(pBag) {}
    STDMETHODIMP BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) override;

    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return E_NOTIMPL; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP Enum(BOOL, IEnumMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqual(IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP Hash(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsSystemMoniker(DWORD*) override { return E_NOTIMPL; }

    HRESULT m_bindResult = S_OK;
    ComRef<IBindCtx> m_bindContext;   // the last one given
    bool m_toLeftGiven = false;
    IID m_askedFor = GUID_NULL;

private:
    ~CScriptedMoniker() override = default;
    StepLog& m_log;
    IPropertyBag* m_pBag;   // held by the test
};

// Answers each step with its scripted result; a successful RegisterFilter hands out the moniker given
// (none when it is null).
class CScriptedFilterMapper final : public Platform::ComObject<IFilterMapper2>
{
public:
    CScriptedFilterMapper(StepLog& log, IMoniker* pMoniker) : m_pMoniker(pMoniker), m_log(log) {}
    STDMETHODIMP CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) override;
    STDMETHODIMP UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) override;
    STDMETHODIMP RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
                                LPCOLESTR szInstance, const REGFILTER2* prf2) override;
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                     const REGPINMEDIUM*, const CLSID*) override
    {
        return E_NOTIMPL;
    }

    HRESULT m_createCategoryResult = S_OK;
    HRESULT m_registerFilterResult = S_OK;
    HRESULT m_unregisterFilterResult = S_OK;
    IMoniker* m_pMoniker;   // held by the test; null: RegisterFilter succeeds without a moniker
    REGFILTER2 m_record = {};   // as RegisterFilter was given it

private:
    ~CScriptedFilterMapper() override = default;
    StepLog& m_log;
};

// Creates nothing of its own: every instance is the test's mapper, unless creation is scripted to fail.
class CMapperFactory final : public Platform::ComObject<IClassFactory>
{
public:
    CMapperFactory(StepLog& log, IFilterMapper2* pMapper) : m_log(log), m_pMapper(pMapper) {}
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    HRESULT m_createResult = S_OK;

private:
    ~CMapperFactory() override = default;
    StepLog& m_log;
    IFilterMapper2* m_pMapper;   // held by the test
};

} // namespace RegisterTest
