/*
 * Turns the argument vector into a CommandOptions record, starting from the record's defaults and
 * overwriting what the user names. Options other than help consume the argument after them;
 * numbers go through two strict parsers that refuse partial matches. Errors leave through Fail as
 * exceptions, so a caller never receives a half-filled record.
 */
#include "examples/resample/commandoptions.h"

#include "examples/resample/commanderror.h"

#include <cerrno>
#include <cmath>
#include <cwchar>

namespace ResampleCommand {

namespace {

double ParseNumber(const std::wstring& option, const wchar_t* text)
{
    wchar_t* end = nullptr;
    // wcstod sets errno only on an error and never clears it, so an older ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    const double value = std::wcstod(text, &end);
    // Refuses text without a number, trailing characters as in "1.5x", and values out of double's
    // range. "inf" and "nan" are valid to wcstod and pass.
    if (end == text || *end != L'\0' || errno == ERANGE)
        Fail(option + L" needs a number, not '" + text + L"'");
    return value;
}

long ParseInteger(const std::wstring& option, const wchar_t* text)
{
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(text, &end, 10);
    // Parsing in 64 bits makes the 32-bit limits testable: 2147483648 is read exactly and then
    // refused, where a direct cast to long would turn it negative. The lower limit is written as a
    // subtraction because 2147483648 does not fit a 32-bit literal.
    if (end == text || *end != L'\0' || errno == ERANGE || value < -2147483647LL - 1 || value > 2147483647LL)
        Fail(option + L" needs a whole number of 32 bits, not '" + text + L"'");
    return static_cast<long>(value);
}

} // namespace

CommandOptions ParseCommandLine(int argc, wchar_t** argv)
{
    CommandOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"-h" || option == L"--help") {
            // Parsing goes on after the help option, so a bad argument further on still fails
            // instead of showing the help.
            options.help = true;
            continue;
        }
        // This check comes before the name is looked up: a last argument "--foo" is reported as
        // lacking a value, a last argument "foo" as unknown.
        if (i + 1 >= argc)
            Fail(option.rfind(L"--", 0) == 0 ? option + L" needs a value" : L"unknown argument '" + option + L"'");
        // The next argument is taken whatever it looks like, so "--input --output" sets the input
        // path to "--output". When an option is repeated, the last value wins.
        const wchar_t* value = argv[++i];
        if (option == L"--input")
            options.inputPath = value;
        else if (option == L"--output")
            options.outputPath = value;
        else if (option == L"--write-input")
            options.inputCopyPath = value;
        else if (option == L"--seconds") {
            options.seconds = ParseNumber(option, value);
            // The negated form also refuses NaN, for which both comparisons are false.
            if (!(options.seconds > 0.0 && options.seconds <= 3600.0))
                Fail(L"--seconds must lie above 0 and at most 3600");
        } else if (option == L"--decimation")
            options.decimation = ParseInteger(option, value);
        else if (option == L"--interpolation")
            options.interpolation = ParseInteger(option, value);
        else if (option == L"--attenuation")
            options.attenuation = ParseNumber(option, value);
        else if (option == L"--passband")
            options.passband = ParseNumber(option, value);
        else if (option == L"--output-type") {
            const std::wstring type = value;
            if (type != L"float" && type != L"double")
                Fail(L"--output-type is float or double, not '" + type + L"'");
            options.outputBits = type == L"float" ? 32 : 64;
        } else if (option == L"--count")
            options.outputCount = ParseInteger(option, value);
        else if (option == L"--preroll") {
            const long preroll = ParseInteger(option, value);
            // Must come before the cast to unsigned long, which would turn -1 into 4294967295.
            if (preroll < 0)
                Fail(L"--preroll needs a count of 0 or more");
            options.preroll = static_cast<unsigned long>(preroll);
        } else if (option == L"--overrange")
            options.overrangeLevel = ParseNumber(option, value);
        else
            Fail(L"unknown option '" + option + L"' (--help lists them)");
    }
    return options;
}

const wchar_t* UsageText()
{
    // The defaults in this text are typed by hand and repeat the initialisers of CommandOptions
    // and the constants of DefaultSignal; a change there has to be made here as well.
    return L"usage: resample [options]\n"
           L"Resamples one signal through the Vorlane Resample filter (VDxResample.dll) in a DirectShow graph:\n"
           L"a source that reads the signal, the filter, a sink that writes the output as a WAV file.\n"
           L"  --input FILE          mono WAV file (16-bit PCM or 32-bit float); default: a 48 kHz chirp\n"
           L"                        from 20 Hz to 23.9 kHz plus a 1 kHz tone\n"
           L"  --seconds S           length of the default signal (4)\n"
           L"  --write-input FILE    also write the default signal to FILE\n"
           L"  --output FILE         output WAV file, 32- or 64-bit float as the filter delivers (output.wav)\n"
           L"  --decimation M        decimation factor (160)\n"
           L"  --interpolation L     interpolation factor (147): output rate = input rate x L / M\n"
           L"  --attenuation DB      stop-band attenuation (the filter's default: 80)\n"
           L"  --passband F          passband edge, fraction of the usable band (the filter's default: 0.9)\n"
           L"  --output-type T       float or double (default: the filter's first offer)\n"
           L"  --count N             output samples besides preroll and postroll (default: from the length)\n"
           L"  --preroll N           preroll the sink asks for, in output samples, delivered before and\n"
           L"                        after the signal (0)\n"
           L"  --overrange PERCENT   overrange level (the filter's default: 110, which checks nothing)\n";
}

} // namespace ResampleCommand
