/*
 * Copying takes the whole structure first, then replaces or references whatever must not be
 * shared, so source and copy can be freed in either order.
 */
#include "components/vdxframework/mediatypecopy.h"

#include <objbase.h>

#include <cstring>

namespace VDxFramework {

AM_MEDIA_TYPE* CopyMediaType(const AM_MEDIA_TYPE& source)
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr)
        return nullptr;
    *copy = source;
    if (source.cbFormat != 0 && source.pbFormat != nullptr) {
        copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
        if (copy->pbFormat == nullptr) {
            CoTaskMemFree(copy);
            return nullptr;
        }
        std::memcpy(copy->pbFormat, source.pbFormat, source.cbFormat);
    } else {
        // A size without a block, or a block without a size, becomes an empty format, so the copy
        // never points into the source's memory.
        copy->cbFormat = 0;
        copy->pbFormat = nullptr;
    }
    if (copy->pUnk != nullptr)
        copy->pUnk->AddRef();
    return copy;
}

void DeleteMediaTypeCopy(AM_MEDIA_TYPE* mediaType)
{
    if (mediaType == nullptr)
        return;
    CoTaskMemFree(mediaType->pbFormat);
    if (mediaType->pUnk != nullptr)
        mediaType->pUnk->Release();
    CoTaskMemFree(mediaType);
}

} // namespace VDxFramework
