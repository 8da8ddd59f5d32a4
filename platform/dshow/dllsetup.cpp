#include "classfactory.h"
#include "notregistered.h"
#include "setup.h"

#include <new>
#include <string>
#include <vector>

namespace {

std::wstring ClassKeyName(REFCLSID clsid)
{
    WCHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

HRESULT SetStringValue(HKEY hKey, LPCWSTR pValueName, LPCWSTR pText)
{
    DWORD bytes = static_cast<DWORD>((lstrlenW(pText) + 1) * sizeof(WCHAR));
    LONG error = RegSetValueExW(hKey, pValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pText), bytes);
    return HRESULT_FROM_WIN32(error);
}

// CLSID\{...} = name; InprocServer32 = the module's path, ThreadingModel = "Both".
HRESULT RegisterComServer(const CFactoryTemplate& entry, LPCWSTR pModulePath)
{
    HKEY hClass = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKeyName(*entry.m_ClsID).c_str(), 0, nullptr, 0,
                                 KEY_WRITE, nullptr, &hClass, nullptr);
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    HRESULT hr = SetStringValue(hClass, nullptr, entry.m_Name);
    HKEY hServer = nullptr;
    if (SUCCEEDED(hr)) {
        error = RegCreateKeyExW(hClass, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &hServer, nullptr);
        hr = HRESULT_FROM_WIN32(error);
    }
    if (SUCCEEDED(hr)) {
        hr = SetStringValue(hServer, nullptr, pModulePath);
        if (SUCCEEDED(hr))
            hr = SetStringValue(hServer, L"ThreadingModel", L"Both");
        RegCloseKey(hServer);
    }
    RegCloseKey(hClass);
    return hr;
}

HRESULT UnregisterComServer(const CFactoryTemplate& entry)
{
    LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyName(*entry.m_ClsID).c_str());
    if (error == ERROR_FILE_NOT_FOUND)
        return S_OK;
    return HRESULT_FROM_WIN32(error);
}

// The older mapper: the filter, then each pin and each pin's media types.
HRESULT RegisterWithFilterMapper(const AMOVIESETUP_FILTER* pFilter, IFilterMapper* pMapper, BOOL bRegister)
{
    if (!bRegister) {
        HRESULT hr = pMapper->UnregisterFilter(*pFilter->clsID);
        return IsNotRegistered(hr) ? S_OK : hr;
    }
    HRESULT hr = pMapper->RegisterFilter(*pFilter->clsID, pFilter->strName, pFilter->dwMerit);
    for (UINT p = 0; SUCCEEDED(hr) && p < pFilter->nPins; ++p) {
        const AMOVIESETUP_PIN& pin = pFilter->lpPin[p];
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
        return entry.m_pAMovieSetup_Filter == nullptr ? S_OK
                                                      : registerRecord(entry.m_pAMovieSetup_Filter, pMapper, bRegister);
    });
    pMapper->Release();
    return hr;
}

// IFilterMapper2, or the older IFilterMapper where the system lacks it.
HRESULT RegisterSetupRecords(BOOL bRegister)
{
    HRESULT hr = RegisterSetupRecordsWith<IFilterMapper2>(CLSID_FilterMapper2, IID_IFilterMapper2, bRegister,
                                                          AMovieSetupRegisterFilter2);
    if (hr != REGDB_E_CLASSNOTREG && hr != E_NOINTERFACE)
        return hr;
    return RegisterSetupRecordsWith<IFilterMapper>(CLSID_FilterMapper, IID_IFilterMapper, bRegister,
                                                   RegisterWithFilterMapper);
}

// The module's full path, however long: the buffer grows until the path fits, since a truncated
// path would be registered as a server that does not exist.
HRESULT GetModulePath(std::wstring& path)
{
    constexpr DWORD kLongestPath = 32768;
    for (DWORD size = MAX_PATH;; size *= 2) {
        path.assign(size, L'\0');
        DWORD length = GetModuleFileNameW(g_hInst, &path[0], size);
        if (length == 0)
            return HRESULT_FROM_WIN32(GetLastError());
        if (length < size) {
            path.resize(length);
            return S_OK;
        }
        if (size >= kLongestPath)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
}

HRESULT RegisterOrUnregister(BOOL bRegister)
{
    if (!bRegister) {
        HRESULT hr = RegisterSetupRecords(FALSE);
        return SUCCEEDED(hr) ? ForEachTemplate(UnregisterComServer) : hr;
    }
    std::wstring modulePath;
    HRESULT hr = GetModulePath(modulePath);
    if (SUCCEEDED(hr))
        hr = ForEachTemplate([&](const CFactoryTemplate& entry) { return RegisterComServer(entry, modulePath.c_str()); });
    if (SUCCEEDED(hr))
        hr = RegisterSetupRecords(TRUE);
    return hr;
}

} // namespace

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    HRESULT hrInit = CoInitialize(nullptr);
    HRESULT hr = S_OK;
    try {
        hr = RegisterOrUnregister(bRegister);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return hr;
}
