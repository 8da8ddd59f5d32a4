/*
 * Turns the command's arguments into a CommandOptions record and builds the --help text, both from
 * one table. Each row of the table pairs an option's name and help with a setter that converts the
 * value and stores it. ParseCommandLine looks each word up in the table and hands the following
 * word to the row's setter, while UsageText prints the same rows in table order. Bad input ends in
 * Fail, which does not return, so the setters and parsers have no error result to pass back.
 */
#include "examples/resample/commandoptions.h"

#include "examples/resample/commanderror.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>

namespace ResampleCommand {

namespace {

double ParseNumber(const std::wstring& option, const wchar_t* text)
{
    wchar_t* end = nullptr;
    // wcstod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const double value = std::wcstod(text, &end);
    // An empty text leaves end at text, and trailing characters as in "4s" leave it before the
    // terminator. "nan" and "inf" pass, so a caller that needs a finite value must check for it.
    if (end == text || *end != L'\0' || errno == ERANGE)
        Fail(option + L" needs a number, not '" + text + L"'");
    return value;
}

long ParseInteger(const std::wstring& option, const wchar_t* text)
{
    wchar_t* end = nullptr;
    errno = 0;
    // Parsed in 64 bits because long has 32 on Windows: 2147483648 arrives intact and fails the
    // range check below instead of being cut. With base 10, "010" is 10 and "0x10" stops at the x
    // and is refused.
    const long long value = std::wcstoll(text, &end, 10);
    if (end == text || *end != L'\0' || errno == ERANGE || value < -2147483647LL - 1 || value > 2147483647LL)
        Fail(option + L" needs a whole number of 32 bits, not '" + text + L"'");
    return static_cast<long>(value);
}

// One option of the command line: how --help shows it and what its value sets.
struct OptionRow
{
    const wchar_t* name;
    const wchar_t* valueName;
    const wchar_t* help;   // continued on further lines after '\n'
    bool givenByScript;    // chosen by scripts/resample.sh from its --dir, so not offered by --help
    // Receives the option's name for its error texts. The rows use lambdas without captures, since
    // only those convert to a plain function pointer.
    void (*set)(CommandOptions& options, const std::wstring& option, const wchar_t* value);
};

const OptionRow kOptions[] = {
    {L"--input", L"FILE", L"mono WAV file (16-bit PCM or 32-bit float); default: a 48 kHz chirp\n"
                          L"from 20 Hz to 23.9 kHz plus a 1 kHz tone", false,
     [](CommandOptions& o, const std::wstring&, const wchar_t* v) { o.inputPath = v; }},
    {L"--seconds", L"S", L"length of the default signal (4)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) {
         o.seconds = ParseNumber(option, v);
         // The negated form also refuses NaN, for which both comparisons are false.
         if (!(o.seconds > 0.0 && o.seconds <= 3600.0))
             Fail(L"--seconds must lie above 0 and at most 3600");
     }},
    {L"--write-input", L"FILE", L"also write the default signal to FILE", true,
     [](CommandOptions& o, const std::wstring&, const wchar_t* v) { o.inputCopyPath = v; }},
    {L"--output", L"FILE", L"output WAV file, 32- or 64-bit float as the filter delivers (output.wav)", true,
     [](CommandOptions& o, const std::wstring&, const wchar_t* v) { o.outputPath = v; }},
    {L"--decimation", L"M", L"decimation factor (160)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) { o.decimation = ParseInteger(option, v); }},
    {L"--interpolation", L"L", L"interpolation factor (147): output rate = input rate x L / M, with\n"
                               L"L and M whole numbers from 1 up and L / M not 1", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) {
         o.interpolation = ParseInteger(option, v);
     }},
    {L"--attenuation", L"DB", L"stop-band attenuation (the filter's default: 80)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) { o.attenuation = ParseNumber(option, v); }},
    {L"--passband", L"F", L"passband edge, fraction of the usable band (the filter's default: 0.9)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) { o.passband = ParseNumber(option, v); }},
    {L"--output-type", L"T", L"float or double (default: the filter's first offer)", false,
     [](CommandOptions& o, const std::wstring&, const wchar_t* v) {
         const std::wstring type = v;
         if (type != L"float" && type != L"double")
             Fail(L"--output-type is float or double, not '" + type + L"'");
         // Only the two accepted words get here, so anything but float means double.
         o.outputBits = type == L"float" ? 32 : 64;
     }},
    {L"--count", L"N", L"output samples besides preroll and postroll (default: from the length)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) { o.outputCount = ParseInteger(option, v); }},
    {L"--preroll", L"N", L"preroll the sink asks for, in output samples, delivered before and\n"
                         L"after the signal (0)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) {
         const long preroll = ParseInteger(option, v);
         // Checked before the cast, which would turn -1 into 4294967295.
         if (preroll < 0)
             Fail(L"--preroll needs a count of 0 or more");
         o.preroll = static_cast<unsigned long>(preroll);
     }},
    {L"--overrange", L"PERCENT", L"overrange level (the filter's default: 110, which checks nothing)", false,
     [](CommandOptions& o, const std::wstring& option, const wchar_t* v) {
         o.overrangeLevel = ParseNumber(option, v);
     }},
};

// Matches the whole name, case included, so neither "--input=FILE" nor an abbreviation is found.
// Rows hidden from the help are found too.
const OptionRow* FindOption(const std::wstring& name)
{
    for (const OptionRow& row : kOptions) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

} // namespace

CommandOptions ParseCommandLine(int argc, wchar_t** argv)
{
    CommandOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"-h" || option == L"--help") {
            options.help = true;
            // Parsing goes on after a help request, so a later faulty argument still fails.
            continue;
        }
        const OptionRow* row = FindOption(option);
        if (row == nullptr)
            Fail(option.rfind(L"-", 0) == 0 ? L"unknown option '" + option + L"' (--help lists them)"
                                            : L"unknown argument '" + option + L"'");
        if (i + 1 >= argc)
            Fail(option + L" needs a value");
        // The next word is taken as the value even when it starts with a dash, so a negative
        // number reaches its setter; ++i keeps it from being read as an option. When an option is
        // repeated, the last value wins.
        row->set(options, option, argv[++i]);
    }
    return options;
}

std::wstring UsageText()
{
    std::wstring text =
        L"usage: scripts/resample.sh [options]\n"
        L"Resamples one signal through the Vorlane Resample filter (VDxResample.dll) in a DirectShow graph:\n"
        L"a source that reads the signal, the filter, a sink that writes the output as a WAV file.\n";
    constexpr size_t kHelpColumn = 24;
    for (const OptionRow& row : kOptions) {
        if (row.givenByScript)
            continue;
        std::wstring line = std::wstring(L"  ") + row.name + L" " + row.valueName;
        // Pads to the help column, or by one blank when the left part already fills it: "  --input
        // FILE" has 14 characters and gets 10 blanks.
        line.resize(std::max(kHelpColumn, line.size() + 1), L' ');
        for (const wchar_t* help = row.help; *help != L'\0'; ++help) {
            line.push_back(*help);
            // Indents a continued help line to the same column as the first.
            if (*help == L'\n')
                line.append(kHelpColumn, L' ');
        }
        text += line + L"\n";
    }
    return text;
}

} // namespace ResampleCommand
