// The command line of the resample command. Values the filter judges (factors, attenuation, passband,
// counts, level) are only parsed here and passed on, so that the filter's own rules and texts apply.
#pragma once

#include <optional>
#include <string>

namespace ResampleCommand {

struct CommandOptions
{
    std::wstring inputPath;         // empty: the default signal
    std::wstring outputPath = L"output.wav";
    std::wstring inputCopyPath;     // where the default signal is written as a WAV file; empty: nowhere
    double seconds = 4.0;           // length of the default signal
    long decimation = 160;
    long interpolation = 147;
    std::optional<double> attenuation;
    std::optional<double> passband;
    std::optional<int> outputBits;  // 32 or 64; none: the filter's first offer
    std::optional<long> outputCount;   // none: from the signal's length
    unsigned long preroll = 0;      // downstream preroll, output samples
    std::optional<double> overrangeLevel;
    bool help = false;
};

// Throws CVorlException with a one-line text for an unknown option, a missing or malformed value.
CommandOptions ParseCommandLine(int argc, wchar_t** argv);
const wchar_t* UsageText();

} // namespace ResampleCommand
