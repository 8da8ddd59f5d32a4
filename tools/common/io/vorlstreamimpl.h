// Moving one block of bytes between memory and a COM stream, all or nothing: either the whole
// block is transferred or an exception is thrown. The stream is left behind the moved bytes.
#pragma once

#include <objidl.h>

#include <cstddef>

namespace Vorlane {
namespace IO {
namespace Detail {

void ReadStreamBuffer(IStream* stream, void* buffer, size_t size);
void WriteStreamBuffer(IStream* stream, const void* buffer, size_t size);

} // namespace Detail
} // namespace IO
} // namespace Vorlane
