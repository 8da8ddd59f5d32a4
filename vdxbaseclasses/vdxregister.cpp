/*
 * Enters a filter in a category of the system's filter mapper, or removes it again. Registration
 * creates the category, adds the filter, and uses the moniker that comes back to write a short
 * name into the new entry's property bag. Removal needs only the mapper. COM must already be
 * running on the calling thread.
 */
#include "vdxbaseclasses/vdxregister.h"

#include "include/vdxinterfaces.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <dshow.h>

namespace {

// The lines that the product line's error reports give for each step.
constexpr int kLineCreateMapper = 33;
constexpr int kLineCreateCategory = 52;
constexpr int kLineRegisterFilter = 63;
constexpr int kLineCreateBindCtx = 67;
constexpr int kLineBindToStorage = 70;
constexpr int kLineWriteShortName = 74;
constexpr int kLineUnregisterFilter = 79;

// Any category other than the source filter one gets the transform name.
LPCWSTR CategoryName(REFCLSID clsidCategory)
{
    return IsEqualCLSID(clsidCategory, CLSID_VDxSourceFilterCategory) ? L"Vorlane Source Filter"
                                                                      : L"Vorlane Transform Filter";
}

} // namespace

HRESULT g_VDxRegisterFilter(REFCLSID clsidFilter, LPCWSTR pFilterName, REFCLSID clsidCategory, LPCWSTR pShortName,
                            BOOL bRegister)
{
    // Every interface is held so that each return releases what was obtained until then.
    ATL::CComPtr<IFilterMapper2> mapper;
    VORL_REPORT_HR_AT_LINE(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                            reinterpret_cast<void**>(&mapper)),
                           kLineCreateMapper);
    // The instance name must be the one given to RegisterFilter below, or the entry is not found.
    // The category itself stays.
    if (!bRegister) {
        VORL_REPORT_HR_AT_LINE(mapper->UnregisterFilter(&clsidCategory, pFilterName, clsidFilter),
                               kLineUnregisterFilter);
        return S_OK;
    }
    // The category comes first, as the entry is placed in it. Its merit keeps the graph builder
    // from searching it.
    VORL_REPORT_HR_AT_LINE(mapper->CreateCategory(clsidCategory, MERIT_DO_NOT_USE, CategoryName(clsidCategory)),
                           kLineCreateCategory);
    // The zeroed record lists no pins.
    REGFILTER2 record{};
    record.dwVersion = 1;
    record.dwMerit = MERIT_DO_NOT_USE;
    ATL::CComPtr<IMoniker> moniker;
    VORL_REPORT_HR_AT_LINE(mapper->RegisterFilter(clsidFilter, pFilterName, &moniker, &clsidCategory, pFilterName,
                                                  &record),
                           kLineRegisterFilter);
    // Without a moniker there is no entry to write to; registration still counts as done.
    if (!moniker)
        return S_OK;
    ATL::CComPtr<IBindCtx> bindContext;
    VORL_REPORT_HR_AT_LINE(CreateBindCtx(0, &bindContext), kLineCreateBindCtx);
    ATL::CComPtr<IPropertyBag> propertyBag;
    VORL_REPORT_HR_AT_LINE(moniker->BindToStorage(bindContext, nullptr, IID_IPropertyBag,
                                                  reinterpret_cast<void**>(&propertyBag)),
                           kLineBindToStorage);
    VARIANT shortName;
    VariantInit(&shortName);
    shortName.vt = VT_BSTR;
    // SysAllocString gives null for a null name as well as for lack of memory, so both end as
    // E_OUTOFMEMORY.
    shortName.bstrVal = SysAllocString(pShortName);
    const HRESULT hrWrite = shortName.bstrVal == nullptr ? E_OUTOFMEMORY
                                                         : propertyBag->Write(L"ShortName", &shortName);
    // The string is freed before the result is reported, because the report can leave the
    // function.
    VariantClear(&shortName);
    VORL_REPORT_HR_AT_LINE(hrWrite, kLineWriteShortName);
    return S_OK;
}
