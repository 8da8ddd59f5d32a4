// Media types held by samples: whole copies in task memory, as the platform hands them out.
#pragma once

#include <strmif.h>

namespace VDxFramework {

// A new AM_MEDIA_TYPE with its own copy of the format block and a reference on pUnk; null when out of
// memory. Freed with DeleteMediaTypeCopy.
AM_MEDIA_TYPE* CopyMediaType(const AM_MEDIA_TYPE& source);

void DeleteMediaTypeCopy(AM_MEDIA_TYPE* mediaType);

} // namespace VDxFramework
