// What the command prints after a run: rates, sample counts, preroll, overrange marks, the filter's
// design and the throughput.
#pragma once

#include "examples/resample/resamplegraph.h"

#include <string>

namespace ResampleCommand {

// inputName: the file, or a description of the default signal.
std::wstring FormatSummary(const ResampleRun& run, const std::wstring& inputName, const std::wstring& outputPath);

} // namespace ResampleCommand
