// The graph the command runs, as an application builds it: Wine's (or Windows') filter graph manager
// with the command's source, the resample filter created by its class id from the registered DLL and
// set up through IVDxResample, and the command's WAV-writing sink.
#pragma once

#include "examples/resample/commandoptions.h"
#include "examples/resample/wavfile.h"
#include "examples/resample/wavsink.h"

#include <functional>

namespace ResampleCommand {

struct ResampleRun
{
    WAVEFORMATEX inputFormat = {};
    WAVEFORMATEX outputFormat = {};   // of the file: the rate rounded to a whole number
    double outputRate = 0.0;          // as the filter computes it
    uint64_t inputSamples = 0;
    // As the filter reports them after the settings: the reduced factor pair and the design values.
    long decimation = 0;
    long interpolation = 0;
    double attenuation = 0.0;
    double passband = 0.0;
    double overrangeLevel = 0.0;
    long outputCount = 0;          // output samples besides preroll and postroll, as set
    uint64_t signalOutputSamples = 0;  // of them, those the signal gives
    DWORD outputPreroll = 0;       // asked by the sink
    DWORD inputPreroll = 0;        // asked of the source by the filter
    uint64_t inputSamplesSent = 0;         // all the filter took, preroll included
    uint64_t inputPrerollSamplesSent = 0;  // of them, the zeros before and after the signal
    SinkCounts delivered;
    double seconds = 0.0;          // from Run to the end of the stream
};

// Called about four times a second while the graph runs: signal samples sent so far, and in all.
using ProgressCallback = std::function<void(uint64_t sent, uint64_t total)>;

// Runs the graph over inputSamples samples of the reader and writes options.outputPath: every sample
// the filter delivers, preroll included, as a float WAV file (the output of integer input scaled by a
// power of two to the file's full scale of 1.0; the rate rounded to a whole number). Throws
// CVorlException with a one-line text when the filter is missing, refuses a setting (its own error
// text) or the input type, or the stream fails; the output file is then not written.
ResampleRun RunResampleGraph(const CommandOptions& options, const WAVEFORMATEX& inputFormat, uint64_t inputSamples,
                             SampleReader& reader, const ProgressCallback& progress);

} // namespace ResampleCommand
