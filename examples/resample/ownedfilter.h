// Hands out a filter object of the command as an IBaseFilter reference with its pin made.
#pragma once

#include "examples/resample/commanderror.h"
#include "vdxbaseclasses/vorlbasefilter.h"

namespace ResampleCommand {

// Takes a new filter (no reference yet), makes its pin by addPin and returns it with one reference in
// *ppFilter. On a failure the filter is gone and CVorlException is thrown, naming the filter.
template <class TFilter>
TFilter* HandOutFilter(TFilter* pFilter, HRESULT (CVorlBaseFilter::*addPin)(), IBaseFilter** ppFilter,
                       const wchar_t* name)
{
    HRESULT hr = pFilter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    if (FAILED(hr)) {
        delete pFilter;
        FailCom(std::wstring(L"cannot make the ") + name, hr);
    }
    hr = (pFilter->*addPin)();
    if (FAILED(hr)) {
        (*ppFilter)->Release();
        *ppFilter = nullptr;
        FailCom(std::wstring(L"cannot make the ") + name, hr);
    }
    return pFilter;
}

} // namespace ResampleCommand
