// The preroll test DLL: a COM server of the preroll test filter, registered through the layer (entry points in tests/support/filterdllentry.cpp), with
// the count of its live objects for the tests.
#include "tests/include/prerolltestfilter.h"
#include "tests/include/prerolltestfilters/vdxprerolltestfilter.h"

using namespace PrerollTest;

namespace {

// Makes the test filter creatable through COM and adjustable from outside its DLL. The factory
// table leads to CreatePrerollGraphFilter, and QueryInterface hands out the test interface, whose
// setters write the inherited members that the filter reads. The shape must be set before
// streaming starts, since the transform takes its copy then.
class CPrerollGraphFilter final : public CPrerollTestFilter, public IVdxPrerollTestFilter
{
public:
    explicit CPrerollGraphFilter(LPUNKNOWN pUnk) : CPrerollTestFilter(pUnk) {}

    // Both bases bring in the IUnknown methods; this defines them once, forwarding to the owner so
    // that aggregation works.
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        CheckPointer(ppv, E_POINTER);
        // The cast selects the base whose method table the caller expects; GetInterface also adds
        // the reference.
        if (riid == IID_IVdxPrerollTestFilter)
            return GetInterface(static_cast<IVdxPrerollTestFilter*>(this), ppv);
        return CPrerollTestFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    LPAMOVIESETUP_FILTER GetSetupData() override;

    STDMETHODIMP SetShape(UINT32 k, UINT32 l) override
    {
        // The transform takes a remainder by k, so zero would divide by zero.
        if (k == 0)
            return E_INVALIDARG;
        m_k = k;
        m_l = l;
        return S_OK;
    }
    STDMETHODIMP SetFractionalFactor(BOOL bFractional, double dFactor) override
    {
        // The factor is stored in either case but has no effect while m_integer is true.
        m_integer = !bFractional;
        m_factor = dFactor;
        return S_OK;
    }
    STDMETHODIMP SetCapacity(long capacity) override
    {
        if (capacity <= 0)
            return E_INVALIDARG;
        m_capacity = capacity;
        return S_OK;
    }
    STDMETHODIMP GetResetCount(long* pCount) override
    {
        CheckPointer(pCount, E_POINTER);
        *pCount = m_resets;
        return S_OK;
    }
};

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};
// Only a test puts it into a graph.
const AMOVIESETUP_FILTER kSetup = {&CLSID_PrerollTestFilter, L"Vdx Preroll Test Filter", MERIT_DO_NOT_USE, 2, kPins};

LPAMOVIESETUP_FILTER CPrerollGraphFilter::GetSetupData()
{
    // The cast merely fits the return type; the setup data is constant and must not be written
    // through it.
    return const_cast<LPAMOVIESETUP_FILTER>(&kSetup);
}

CUnknown* CALLBACK CreatePrerollGraphFilter(LPUNKNOWN pUnk, HRESULT* phr)
{
    // With nothrow, lack of memory arrives as a null pointer and is reported through phr instead
    // of as an exception crossing COM.
    auto* pFilter = new (std::nothrow) CPrerollGraphFilter(pUnk);
    if (phr != nullptr)
        *phr = pFilter != nullptr ? S_OK : E_OUTOFMEMORY;
    return pFilter;
}

} // namespace

// The base classes' class factory finds this table and its count by these exact names, so both
// stay outside the unnamed namespace.
CFactoryTemplate g_Templates[] = {
    {L"Vdx Preroll Test Filter", &CLSID_PrerollTestFilter, CreatePrerollGraphFilter, nullptr, &kSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" long WINAPI VdxPrerollTestLiveObjects()
{
    // The two counters are read one after the other, so the sum is exact when no object is being
    // made or destroyed meanwhile.
    return g_liveTransforms + g_liveFilters;
}
