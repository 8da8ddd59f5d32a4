// The command line of the resample command. Values the filter judges (attenuation, passband, counts,
// level) are only parsed here and passed on, so that the filter's own rules and texts apply.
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
    long decimation = 160;          // with interpolation, the ratio asked for (see FactorsForFilter)
    long interpolation = 147;
    std::optional<double> attenuation;
    std::optional<double> passband;
    std::optional<int> outputBits;  // 32 or 64; none: the filter's first offer
    std::optional<long> outputCount;   // none: from the signal's length
    unsigned long preroll = 0;      // downstream preroll, output samples
    std::optional<double> overrangeLevel;
    bool help = false;
};

// Throws CVorlException with a one-line text for an unknown option or argument, an option without its
// value (the last word) or a malformed value.
CommandOptions ParseCommandLine(int argc, wchar_t** argv);
// The options a user gives, one or more lines each. --output and --write-input are left out: the
// script chooses them from its --dir and refuses them from the user.
std::wstring UsageText();

} // namespace ResampleCommand
