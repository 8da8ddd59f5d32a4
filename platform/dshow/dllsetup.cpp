/*
 * Registers or removes all classes of the server in two places: the COM class keys and the filter
 * mapper's records. AMovieDllRegisterServer2 brings up COM and RegisterOrUnregister orders the two
 * steps, each of which walks g_Templates and stops at the first failure. The mapper step prefers
 * IFilterMapper2 and falls back to IFilterMapper.
 */
#include "classfactory.h"
#include "comserverregistry.h"
#include "notregistered.h"
#include "setup.h"

#include <string>

namespace {

// The older mapper: the filter, then each pin and each pin's media types.
HRESULT RegisterWithFilterMapper(const AMOVIESETUP_FILTER* pFilter, IFilterMapper* pMapper, BOOL bRegister)
{
    if (!bRegister) {
        HRESULT hr = pMapper->UnregisterFilter(*pFilter->clsID);
        return IsNotRegistered(hr) ? S_OK : hr;
    }
    // The filter comes first, since its pins and their types are registered under its class id.
    // The loop conditions test hr, so a failure in the inner loop ends the outer one as well.
    HRESULT hr = pMapper->RegisterFilter(*pFilter->clsID, pFilter->strName, pFilter->dwMerit);
    for (UINT p = 0; SUCCEEDED(hr) && p < pFilter->nPins; ++p) {
        const AMOVIESETUP_PIN& pin = pFilter->lpPin[p];
        // RegisterPin takes this class id by value, so an absent one is passed as CLSID_NULL.
        CLSID connectsTo = pin.clsConnectsToFilter != nullptr ? *pin.clsConnectsToFilter : CLSID_NULL;
        hr = pMapper->RegisterPin(*pFilter->clsID, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                  connectsTo, pin.strConnectsToPin);
        for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t) {
            hr = pMapper->RegisterPinType(*pFilter->clsID, pin.strName, *pin.lpMediaType[t].clsMajorType,
                                          *pin.lpMediaType[t].clsMinorType);
        }
    }
    return hr;
}

// Runs fn(template) for every entry, stopping at the first failure.
template <class F>
HRESULT ForEachTemplate(F fn)
{
    for (int i = 0; i < g_cTemplates; ++i) {
        HRESULT hr = fn(g_Templates[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Creates the mapper of the given class and registers (or removes) the setup record of every
// template that has one with it.
template <class TMapper, class TRegister>
HRESULT RegisterSetupRecordsWith(REFCLSID clsidMapper, REFIID iidMapper, BOOL bRegister, TRegister registerRecord)
{
    TMapper* pMapper = nullptr;
    HRESULT hr = CoCreateInstance(clsidMapper, nullptr, CLSCTX_INPROC_SERVER, iidMapper,
                                  reinterpret_cast<void**>(&pMapper));
    if (FAILED(hr))
        return hr;
    hr = ForEachTemplate([&](const CFactoryTemplate& entry) {
        // A template without a setup record is a plain COM class; S_OK lets the walk go on to the
        // next entry.
        return entry.m_pAMovieSetup_Filter == nullptr ? S_OK
                                                      : registerRecord(entry.m_pAMovieSetup_Filter, pMapper, bRegister);
    });
    // Reached whether or not the walk failed, so the mapper is released in both cases.
    pMapper->Release();
    return hr;
}

// IFilterMapper2, or the older IFilterMapper where the system lacks it.
HRESULT RegisterSetupRecords(BOOL bRegister)
{
    HRESULT hr = RegisterSetupRecordsWith<IFilterMapper2>(CLSID_FilterMapper2, IID_IFilterMapper2, bRegister,
                                                          AMovieSetupRegisterFilter2);
    // Only a missing class or interface leads to the older mapper. Any other result is final, so
    // E_ACCESSDENIED, for example, is returned and not retried.
    if (hr != REGDB_E_CLASSNOTREG && hr != E_NOINTERFACE)
        return hr;
    return RegisterSetupRecordsWith<IFilterMapper>(CLSID_FilterMapper, IID_IFilterMapper, bRegister,
                                                   RegisterWithFilterMapper);
}

// Removal reverses the order of registration: mapper records go first, then the class keys. If the
// mapper step fails, the class keys stay, so the classes can still be created.
HRESULT RegisterOrUnregister(BOOL bRegister)
{
    if (!bRegister) {
        HRESULT hr = RegisterSetupRecords(FALSE);
        if (FAILED(hr))
            return hr;
        return ForEachTemplate([](const CFactoryTemplate& entry) { return UnregisterInprocServer(*entry.m_ClsID); });
    }
    std::wstring modulePath;
    HRESULT hr = GetModulePath(g_hInst, modulePath);
    if (SUCCEEDED(hr)) {
        hr = ForEachTemplate([&](const CFactoryTemplate& entry) {
            return RegisterInprocServer(*entry.m_ClsID, entry.m_Name, modulePath.c_str());
        });
    }
    if (SUCCEEDED(hr))
        hr = RegisterSetupRecords(TRUE);
    return hr;
}

} // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    HRESULT hrInit = CoInitialize(nullptr);
    HRESULT hr = RegisterOrUnregister(bRegister);
    // S_FALSE, for a thread already initialized, is a success too and needs its matching
    // CoUninitialize. RPC_E_CHANGED_MODE means COM is already running in another mode: the work
    // proceeds, but there is nothing to undo.
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return hr;
}
