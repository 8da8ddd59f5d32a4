// What the fuzz targets share: calls into the filter that count an escaping exception as a failure,
// and the normal stream (settings, types and input fixed) whose result shows that a filter is still
// usable after a fuzzed case.
#pragma once

#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/soak/soakrunner.h"

#include <string>
#include <vector>

namespace Soak {

// Runs call(); an exception that leaves it is a failure of kind "exception" and gives E_UNEXPECTED.
template <class Call>
HRESULT Guarded(Runner& runner, const char* what, Call call)
{
    try {
        return call();
    } catch (...) {
        runner.Fail("exception", std::string("an exception left ") + what);
        return E_UNEXPECTED;
    }
}

// Stops the three filters of the chain, downstream last, and clears what the sink recorded.
void StopChain(ResampleTest::ResampleChain& chain);

// Sets the normal settings, connects the chain as needed with 16-bit PCM in and 32-bit float out,
// streams the normal input and stops; the delivered values, or a failure text.
bool RunNormalStream(ResampleTest::ResampleChain& chain, std::vector<double>* delivered, std::string* failure);

// The normal stream of a new filter, computed once.
const std::vector<double>& NormalResult();

// Fails the case with kind "unusable" when the chain no longer gives the normal result.
void ExpectUsable(Runner& runner, ResampleTest::ResampleChain& chain);

} // namespace Soak
