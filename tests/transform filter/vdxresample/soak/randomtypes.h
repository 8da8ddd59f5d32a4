// Random media types for the type fuzzing: mostly the framework's kinds with random fields, also
// foreign GUIDs, missing, short, oversized and random format blocks.
#pragma once

#include "tests/transform filter/vdxresample/soak/soakrunner.h"

#include <streams.h>

namespace Soak {

// A type whose format block is exactly cbFormat bytes long (or none).
void RandomMediaType(Rng& rng, CMediaType* pmt);

// An input type the filter takes but for its rate, which gives no finite forward sample period:
// wave audio at 0 Hz, or the double-rate kind at a rate that is not positive, not finite or so small
// that its period is not finite.
void BadRateInputType(Rng& rng, CMediaType* pmt);

} // namespace Soak
