// The factor pair the command hands the filter for the ratio a user asks for.
#pragma once

namespace ResampleCommand {

struct FilterFactors
{
    long interpolation;
    long decimation;
};

// The filter keeps its pair reduced and its setters take only factors above 1: a ratio whose reduced
// form has a 1 in it (1/2, 3/1) is handed over as twice both (2/4, 6/2), any other as it is; the
// filter then reports the reduced pair. Throws CVorlException with one line for a factor below 1, a
// ratio of 1, or a doubled factor beyond 32 bits.
FilterFactors FactorsForFilter(long interpolation, long decimation);

} // namespace ResampleCommand
