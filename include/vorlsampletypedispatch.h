// The sample type of a format tag and a byte width, handed to a generic callable: the dispatch by
// which the preroll filter makes its typed transform and checker.
#pragma once

#include "include/vdxmediatypes.h"

#include <windows.h>
#include <mmreg.h>

namespace Vorlane {
namespace SampleType {

template <class T>
struct Tag
{
    using Type = T;
};

// f(Tag<T>()) for the sample type T of the tag and width, and its result. Integer tags (PCM and the
// framework's integer tags) have widths 1, 2, 4 and 8, float tags 4 and 8; another width of such a tag
// gives E_FAIL. Any other tag has no sample type: S_OK, f is not called.
template <class F>
HRESULT Dispatch(WORD formatTag, UINT32 bytesPerSample, F&& f)
{
    switch (formatTag) {
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_VDX_INTEGER:
    case WAVE_FORMAT_VDX_WAVE_INTEGER:
        switch (bytesPerSample) {
        case 1: return f(Tag<char>());
        case 2: return f(Tag<short>());
        case 4: return f(Tag<int>());
        case 8: return f(Tag<__int64>());
        default: return E_FAIL;
        }
    case WAVE_FORMAT_IEEE_FLOAT:
    case WAVE_FORMAT_VDX_WAVE_FLOAT:
        switch (bytesPerSample) {
        case 4: return f(Tag<float>());
        case 8: return f(Tag<double>());
        default: return E_FAIL;
        }
    default:
        return S_OK;
    }
}

} // namespace SampleType
} // namespace Vorlane
