// The resample command: resamples one signal through the registered resample filter in a DirectShow
// graph, writes the output as a WAV file and prints a summary. Exit status 0 on success, 1 on any
// failure, with one line on standard error that says what went wrong.
#include "examples/resample/commanderror.h"
#include "examples/resample/commandoptions.h"
#include "examples/resample/defaultsignal.h"
#include "examples/resample/resamplegraph.h"
#include "examples/resample/summary.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <cstdio>
#include <memory>

using namespace ResampleCommand;

namespace {

// A progress line on standard error once a run takes longer than a second, redrawn in place.
class ProgressLine
{
public:
    // The wait loop calls this each time 250 ms pass without a graph event, so three silent calls
    // put the first drawing at about one second. A total of 0 returns early too, which keeps the
    // percentage below from dividing by zero.
    void operator()(uint64_t sent, uint64_t total)
    {
        if (++m_calls < 4 || total == 0)
            return;
        // The carriage return goes back to the start of the line, and the fixed width of three
        // digits lets each number cover the one before: 512 of 2048 samples print as " 25".
        std::fwprintf(stderr, L"\rresampling: %3.0f %% of the signal sent", 100.0 * static_cast<double>(sent) / total);
        std::fflush(stderr);
        m_shown = true;
    }
    // Ends the redrawn line. When Run throws, unwinding gets here before the handler in wmain
    // prints, so the error text starts on a line of its own.
    ~ProgressLine()
    {
        if (m_shown)
            std::fwprintf(stderr, L"\n");
    }

private:
    int m_calls = 0;
    bool m_shown = false;
};

int Run(const CommandOptions& options)
{
    std::unique_ptr<WavReader> file;
    std::vector<float> defaultSignal;
    std::unique_ptr<SampleReader> memory;
    WAVEFORMATEX format;
    uint64_t samples;
    std::wstring inputName;
    if (!options.inputPath.empty()) {
        file = std::make_unique<WavReader>(options.inputPath);
        format = file->Format();
        samples = file->SampleCount();
        inputName = options.inputPath;
        // Only a warning: the run goes on with the count the file really holds. Announced bytes
        // become samples through the block size, so 8000 bytes at 4 bytes a sample are 2000.
        if (file->EndsEarly())
            std::fwprintf(stderr, L"resample: warning: '%ls' ends early: its header announces %llu samples, "
                                  L"the file holds %llu, which are resampled\n",
                          options.inputPath.c_str(),
                          static_cast<unsigned long long>(file->AnnouncedDataBytes() / format.nBlockAlign),
                          static_cast<unsigned long long>(samples));
    } else {
        defaultSignal = MakeDefaultSignal(options.seconds);
        format = MakeMonoFormat(WAVE_FORMAT_IEEE_FLOAT, 32, DefaultSignal::kRate);
        samples = defaultSignal.size();
        wchar_t name[160];
        swprintf(name, 160, L"default signal: linear chirp %.0f Hz to %.0f Hz plus a %.0f Hz tone",
                 DefaultSignal::kChirpStartHz, DefaultSignal::kChirpEndHz, DefaultSignal::kToneHz);
        inputName = name;
        // The copy is written before the graph is built, so it does not depend on how the
        // resampling ends.
        if (!options.inputCopyPath.empty()) {
            WavWriter copy(options.inputCopyPath, format);
            if (!copy.Write(defaultSignal.data(), defaultSignal.size() * sizeof(float)))
                Fail(L"cannot write '" + options.inputCopyPath + L"'");
            copy.Commit();
        }
        memory = std::make_unique<MemoryReader>(defaultSignal);
    }
    // Just one of file and memory is set by now. The cast gives both arms of the conditional the
    // common base type.
    SampleReader& reader = file ? static_cast<SampleReader&>(*file) : *memory;
    ProgressLine progress;
    // std::ref keeps the callback on this one object; a copy would count its calls and print its
    // closing newline separately.
    const ResampleRun run = RunResampleGraph(options, format, samples, reader, std::ref(progress));
    std::fwprintf(stdout, L"%ls", FormatSummary(run, inputName, options.outputPath).c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Stays 1 unless a path below finishes, so the handlers need only print.
    int status = 1;
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        const CommandOptions options = ParseCommandLine(argc, argv);
        if (options.help) {
            std::fwprintf(stdout, L"%ls", UsageText().c_str());
            status = 0;
        } else {
            status = Run(options);
        }
    } catch (Vorlane::CVorlException& error) {
        std::fwprintf(stderr, L"resample: %ls\n", OneLine(error.GetDescription().GetString()).c_str());
    } catch (std::exception& error) {
        std::fwprintf(stderr, L"resample: %hs\n", error.what());
    }
    // Run has returned or been unwound by now, so its COM pointers are released before COM closes.
    // Only a successful initialisation is balanced.
    if (SUCCEEDED(hrCom))
        CoUninitialize();
    return status;
}
