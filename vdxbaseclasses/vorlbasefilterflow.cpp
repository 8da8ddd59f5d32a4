// How the base filter passes values between its own pins: the inputs' stream-enabled state to the
// outputs, and the largest output preroll count to the inputs.
#include "vdxbaseclasses/vorlbasefilter.h"

#include "vdxbaseclasses/vorlinputpin.h"
#include "vdxbaseclasses/vorloutputpin.h"

HRESULT CVorlBaseFilter::OnInputEnabledChanged(CVorlInputPin*, BOOL)
{
    BOOL bAllEnabled = FALSE;
    HRESULT hr = GetAllInputsEnabled(&bAllEnabled);
    if (FAILED(hr))
        return hr;
    for (CVorlOutputPin* pPin : m_outputPins) {
        hr = pPin->SetStreamEnabled(bAllEnabled);
        if (FAILED(hr))
            break;
    }
    return hr;
}

HRESULT CVorlBaseFilter::OnOutputPrerollChanged(CVorlOutputPin*, DWORD)
{
    HRESULT hr = S_OK;
    DWORD largest = 0;
    for (CVorlOutputPin* pPin : m_outputPins) {
        DWORD preroll = 0;
        hr = pPin->GetPreroll(&preroll);
        if (FAILED(hr))
            break;
        largest = std::max(largest, preroll);
    }
    if (SUCCEEDED(hr)) {
        for (CVorlInputPin* pPin : m_inputPins) {
            hr = pPin->SetPreroll(largest);
            if (FAILED(hr))
                break;
        }
    }
    SendDataChangeMessage();
    return hr;
}
