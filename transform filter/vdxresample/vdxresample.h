// The resample filter of the DLL.
#pragma once

#include "transform filter/vdxresample/resampletransform.h"
#include "tools/common/diagnostics/vorlexception.h"

// Makes the transform for a pair of sample types when streaming starts.
class CResampleAllocator
{
public:
    // Stores a new transform where ppcFilter points (whatever it held is overwritten, not
    // released). A null ppcFilter is reported as a failed check, not as E_POINTER.
    template <class TYPE_IN, class TYPE_OUT>
    static HRESULT AllocateFilter(CResampleTransFormBase** ppcFilter)
    {
        VORL_CHECK_POINTER_RETURN(ppcFilter);
        *ppcFilter = new CResampleTransForm<TYPE_IN, TYPE_OUT>();
        return S_OK;
    }
};
