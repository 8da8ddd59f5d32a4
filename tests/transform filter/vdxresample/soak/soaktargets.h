// The soak program's targets; each runs its cases on the runner until the runner says stop.
#pragma once

#include "tests/transform filter/vdxresample/soak/soakrunner.h"

namespace Soak {

// IPersistStream::Load with random, truncated, oversized and mutated streams, misbehaving ones and
// ones whose version text never ends.
void RunPersistTarget(Runner& runner);
// Random media types offered to both pins.
void RunMediaTypeTarget(Runner& runner);
// Random sample sequences through Receive, with and without the framework's sample properties.
void RunReceiveTarget(Runner& runner);
// Random settings through IVDxResample, then Pause, Run and Stop.
void RunSettingsTarget(Runner& runner);
// Graphs streaming while other threads change settings, states, flushes and prerolls.
void RunConcurrencyTarget(Runner& runner);
// Graph builds in a loop against the baseline of objects, handles and private memory.
void RunLeakTarget(Runner& runner);

} // namespace Soak
