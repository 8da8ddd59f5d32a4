/*
 * Turns the figures of a finished run into one text report, built up block by block in a single
 * string. Format produces the lines with numbers in them, while the input name and output path are
 * joined on directly. The rates and counts are taken from the run as they stand; the filter
 * length, the signal's sample count, the durations and the throughput are worked out here.
 */
#include "examples/resample/summary.h"

#include <cmath>
#include <cwchar>

namespace ResampleCommand {

namespace {

std::wstring Format(const wchar_t* format, ...)
{
    // Room for 511 characters and the terminator, so texts of any length, such as paths, stay out
    // of it. Variable arguments are not converted to the format's types, which is why callers cast
    // 64-bit counts to unsigned long long for %llu.
    wchar_t text[512];
    va_list args;
    va_start(args, format);
    vswprintf(text, 512, format, args);
    va_end(args);
    return text;
}

} // namespace

std::wstring FormatSummary(const ResampleRun& run, const std::wstring& inputName, const std::wstring& outputPath)
{
    const double inRate = run.inputFormat.nSamplesPerSec;
    const double outRate = run.outputRate;
    // Input samples per output sample: 48000 Hz to 44100 Hz is x 147/160, a factor of about 1.088.
    const double factor = static_cast<double>(run.decimation) / static_cast<double>(run.interpolation);
    // The filter asks upstream for the output preroll in input samples plus half its filter length.
    const long halfLength = static_cast<long>(run.inputPreroll) -
                            static_cast<long>(std::ceil(static_cast<double>(run.outputPreroll) * factor));
    // The delivered total includes the preroll: 1200 samples, 200 of them preroll, leave 1000 of
    // signal.
    const uint64_t mainSamples = run.delivered.samples - run.delivered.prerollSamples;
    std::wstring text;
    text += L"input     " + inputName + L"\n";
    text += Format(L"          %.0f Hz, %ls, %llu samples (%.3f s)\n", inRate, DescribeFormat(run.inputFormat).c_str(),
                   static_cast<unsigned long long>(run.inputSamples), static_cast<double>(run.inputSamples) / inRate);
    text += Format(L"filter    Vorlane Resample: x %ld/%ld (%.10g Hz to %.10g Hz), attenuation %g dB, passband %g,\n",
                   run.interpolation, run.decimation, inRate, outRate, run.attenuation, run.passband);
    // With factor 2, an output preroll of 100 and an input preroll of 264, halfLength is 264 - 200
    // = 64, printed as 128 taps.
    text += Format(L"          %ld taps per branch, %ld branch%ls\n", 2 * halfLength, run.interpolation,
                   run.interpolation == 1 ? L"" : L"es");
    text += Format(L"output    %.10g Hz, %ls, %llu samples: %llu signal (count set: %ld) and %llu preroll\n", outRate,
                   DescribeFormat(run.outputFormat).c_str(), static_cast<unsigned long long>(run.delivered.samples),
                   static_cast<unsigned long long>(mainSamples), run.outputCount,
                   static_cast<unsigned long long>(run.delivered.prerollSamples));
    // For 16-bit input the line names 2^-15, the factor that takes 32768 to 1.0.
    if (run.inputFormat.wFormatTag == WAVE_FORMAT_PCM)
        text += Format(L"          written with full scale 1.0: the filter's samples times 2^-%d, exactly\n",
                       run.inputFormat.wBitsPerSample - 1);
    text += Format(L"preroll   %lu output samples asked before and after the signal, %llu delivered in all;\n"
                   L"          %lu input samples asked of the source (zeros before and after the signal)\n",
                   static_cast<unsigned long>(run.outputPreroll),
                   static_cast<unsigned long long>(run.delivered.prerollSamples),
                   static_cast<unsigned long>(run.inputPreroll));
    text += Format(L"overrange %llu of %llu output buffers marked (level %g %%%ls)\n",
                   static_cast<unsigned long long>(run.delivered.overrangeBuffers),
                   static_cast<unsigned long long>(run.delivered.buffers), run.overrangeLevel,
                   run.overrangeLevel > 100.0 ? L": above 100, nothing is checked" : L"");
    // Every sample the filter took costs its time, the zeros of the preroll as much as the signal.
    const double throughput = run.seconds > 0.0 ? static_cast<double>(run.inputSamplesSent) / run.seconds : 0.0;
    // 48 million samples sent in 2 s at 48000 Hz print as 24.00 million per second and 500 times
    // real time. A run time of 0 gives a throughput of 0 instead of a division by zero.
    text += Format(L"time      %.3f s: %.2f million input samples per second (%llu samples, %llu of them preroll),\n"
                   L"          %.0f times real time\n",
                   run.seconds, throughput / 1e6, static_cast<unsigned long long>(run.inputSamplesSent),
                   static_cast<unsigned long long>(run.inputPrerollSamplesSent), throughput / inRate);
    text += L"written   " + outputPath + L"\n";
    return text;
}

} // namespace ResampleCommand
