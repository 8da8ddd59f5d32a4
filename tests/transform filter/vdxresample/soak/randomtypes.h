// Random media types for the type fuzzing: mostly the framework's kinds with random fields, also
// foreign GUIDs, missing, short, oversized and random format blocks.
#pragma once

#include "tests/transform filter/vdxresample/soak/soakrunner.h"

#include <streams.h>

namespace Soak {

// A type whose format block is exactly cbFormat bytes long (or none).
void RandomMediaType(Rng& rng, CMediaType* pmt);

} // namespace Soak
