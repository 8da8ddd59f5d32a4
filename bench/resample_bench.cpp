// Throughput of the resampling engine against a plain scalar evaluation of the same formula, measured in
// the same run on the same input: output samples per second, multiply-adds per second (nc per output)
// and their ratio, each the median (or the fastest) of several runs.
#include "com/com/detail/resample.h"

#include "tests/com/support/plainresampler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

double PeakSse2();
double PeakAvx2();
double PeakAvx512();

namespace {

struct Design
{
    int L;
    int M;
    double attenuation;
    double percentPass;
};

const Design kDesigns[] = {
    {1, 2, 80, 0.9}, {2, 3, 80, 0.9}, {4, 1, 80, 0.9}, {147, 160, 80, 0.9}, {160, 147, 80, 0.9}, {1, 2, 140, 0.99},
};

// Input samples per call unless --block says otherwise; the output block holds what such a block
// makes at the largest ratio of the list (4/1), twice.
size_t g_inputBlock = 4096;
size_t OutputBlock() { return 2 * g_inputBlock; }

// The default run takes about a minute; the full sweep (--full 1) ten times as many samples, about nine
// to thirteen minutes, beyond the 600 s that build/wine-run allows unless WINE_TIMEOUT raises it.
constexpr size_t kDefaultSamples = 1000000;
constexpr size_t kFullSweepSamples = 10000000;

struct Options
{
    size_t samples = kDefaultSamples;
    int runs = 5;
    bool baseline = true;
    std::string ratio;  // only this L/M, when given
    std::string input;  // only this input type (short, float, double), when given
    double attenuation = 0.0;  // only designs of this attenuation, when given
    std::vector<ResampleKernel::Path> paths;
};

struct Measurement
{
    double seconds = 0.0;
    size_t outputs = 0;
    uint64_t hash = 0;
};

// Counts a block of outputs and, when asked, adds it to the fingerprint of the stream: every bit pattern
// weighted by its position. The fingerprint costs about as much per output as the fastest paths spend
// on an output: it is taken in a separate, untimed run.
void AddOutputs(Measurement& m, const double* values, size_t count, bool fingerprint)
{
    for (size_t i = 0; fingerprint && i < count; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        m.hash += bits * (2 * (m.outputs + i) + 1);
    }
    m.outputs += count;
}

template <typename Work>
Measurement Timed(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    Measurement m = work();
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
}

template <typename TIn>
Measurement RunEngine(CResample<double, TIn>& engine, const std::vector<TIn>& input, bool fingerprint)
{
    engine.Reset(OutputBlock(), SIZE_MAX, 0.0);
    std::vector<double> out(OutputBlock());
    Measurement m;
    for (size_t position = 0; position < input.size(); position += g_inputBlock) {
        size_t index = 0;
        bool done = false;
        const size_t size = std::min(g_inputBlock, input.size() - position);
        size_t n = engine.ResampleBlockwise(out.data(), OutputBlock(), input.data() + position, size, index, false, done);
        while (n > 0) {
            AddOutputs(m, out.data(), n, fingerprint);
            index = 0;
            n = engine.ResampleBlockwise(out.data(), OutputBlock(), nullptr, 0, index, false, done);
        }
    }
    for (bool done = false; !done;) {
        size_t index = 0;
        const size_t n = engine.ResampleBlockwise(out.data(), OutputBlock(), nullptr, 0, index, true, done);
        AddOutputs(m, out.data(), n, fingerprint);
    }
    return m;
}

template <typename TIn>
Measurement RunPlain(const FilterBank& bank, const PlainResampler::Timing& timing, const std::vector<TIn>& padded,
                     size_t inputSize, bool fingerprint)
{
    const TIn* first = padded.data() + (timing.numFiltCoeff - 1);
    std::vector<double> out(OutputBlock());
    Measurement m;
    size_t filled = 0;
    for (int64_t index = 0;; ++index) {
        const PlainResampler::OutputPosition p = PlainResampler::PositionOf(timing, index);
        if (p.newestInput >= static_cast<int64_t>(inputSize))
            break;
        out[filled++] = PlainResampler::DotProduct(bank[p.branch], first + p.newestInput);
        if (filled == OutputBlock()) {
            AddOutputs(m, out.data(), filled, fingerprint);
            filled = 0;
        }
    }
    AddOutputs(m, out.data(), filled, fingerprint);
    return m;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename TIn>
std::vector<TIn> RandomInput(size_t count)
{
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> value(-30000.0, 30000.0);
    std::vector<TIn> input(count);
    for (TIn& s : input)
        s = static_cast<TIn>(value(random));
    return input;
}

// The median of the runs, or with --fastest 1 the fastest run: on a shared machine the fastest is the
// one least disturbed by other work.
bool g_fastest = false;

double Representative(std::vector<double> seconds)
{
    return g_fastest ? *std::min_element(seconds.begin(), seconds.end()) : Median(std::move(seconds));
}

double PlainPeak()
{
    return PeakSse2() / 2;
}

// Multiply-adds per second of independent products on cache-resident data, by path: the plain loop's
// is the SSE2 figure of one lane. A path without a peak loop here shows no share of the peak.
const struct
{
    const char* path;
    double (*peak)();
} kPeaks[] = {{"plain", &PlainPeak}, {"sse2", &PeakSse2}, {"avx2", &PeakAvx2}, {"avx512", &PeakAvx512}};

double PeakOf(ResampleKernel::Path path)
{
    for (const auto& entry : kPeaks)
        if (std::strcmp(entry.path, path->name) == 0)
            return entry.peak();
    return 0.0;
}

// The peaks of Options::paths, in that order.
std::vector<double> g_peaks;

template <typename TIn>
void BenchInput(const char* typeName, const Options& options)
{
    if (!options.input.empty() && options.input != typeName)
        return;
    const std::vector<TIn> input = RandomInput<TIn>(options.samples);
    for (const Design& d : kDesigns) {
        if (!options.ratio.empty() && options.ratio != std::to_string(d.L) + "/" + std::to_string(d.M))
            continue;
        if (options.attenuation != 0.0 && options.attenuation != d.attenuation)
            continue;
        CResample<double, TIn> engine(d.L, d.M, d.attenuation, d.percentPass);
        const int nc = engine.m_numFiltCoeff;
        // A group may take minutes: say what is being measured before its figures come.
        std::printf("%-6s %3d/%-3d A=%-3g pp=%-4g nc=%-4d measuring %d runs of %s%zu paths ...\n", typeName, d.L, d.M,
                    d.attenuation, d.percentPass, nc, options.runs, options.baseline ? "the baseline and " : "",
                    options.paths.size());
        std::fflush(stdout);
        const PlainResampler::Timing timing{engine.GetInterpolationFactor(),
                                            static_cast<int>(engine.GetDecimationFactor()), nc, 0};
        const std::vector<TIn> padded = PlainResampler::PadWithSilence(input, nc);
        auto runPlain = [&](bool fingerprint) {
            return RunPlain(engine.GetFilterCoeffs(), timing, padded, input.size(), fingerprint);
        };
        auto runPath = [&](ResampleKernel::Path path, bool fingerprint) {
            ResampleKernel::Force(path);
            return RunEngine(engine, input, fingerprint);
        };

        // Run by run in turn, so that every series sees the same conditions of the machine.
        std::vector<double> plainSeconds;
        std::vector<std::vector<double>> pathSeconds(options.paths.size());
        for (int run = 0; run < options.runs; ++run) {
            if (options.baseline)
                plainSeconds.push_back(Timed([&] { return runPlain(false); }).seconds);
            for (size_t p = 0; p < options.paths.size(); ++p)
                pathSeconds[p].push_back(Timed([&] { return runPath(options.paths[p], false); }).seconds);
        }

        Measurement plainRun;
        double plainTime = 0.0;
        if (options.baseline) {
            plainRun = runPlain(true);
            plainTime = Representative(plainSeconds);
            std::printf("%-6s %3d/%-3d A=%-3g pp=%-4g nc=%-4d %-8s %8.2f Mout/s %6.2f GMAC/s\n", typeName, d.L, d.M,
                        d.attenuation, d.percentPass, nc, "baseline", plainRun.outputs / plainTime * 1e-6,
                        plainRun.outputs * double(nc) / plainTime * 1e-9);
        }
        for (size_t p = 0; p < options.paths.size(); ++p) {
            const ResampleKernel::Path path = options.paths[p];
            const Measurement engineRun = runPath(path, options.baseline);
            const double engineTime = Representative(pathSeconds[p]);
            const double outputs = static_cast<double>(engineRun.outputs);
            const double macs = outputs * nc / engineTime;
            std::printf("%-6s %3d/%-3d A=%-3g pp=%-4g nc=%-4d %-8s %8.2f Mout/s %6.2f GMAC/s (%3.0f%% of peak)", typeName,
                        d.L, d.M, d.attenuation, d.percentPass, nc, path->name, outputs / engineTime * 1e-6,
                        macs * 1e-9, g_peaks[p] > 0.0 ? 100.0 * macs / g_peaks[p] : 0.0);
            if (options.baseline)
                std::printf("  x%6.2f  %s", plainTime / engineTime,
                            engineRun.outputs == plainRun.outputs && engineRun.hash == plainRun.hash ? "bit-identical"
                                                                                                     : "OUTPUTS DIFFER");
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}

ResampleKernel::Path PathNamed(const std::string& name)
{
    const ResampleKernel::Path path = ResampleKernel::Named(name.c_str());
    if (path && ResampleKernel::IsAvailable(path))
        return path;
    std::fprintf(stderr, "unknown or unavailable path %s, using the best\n", name.c_str());
    return ResampleKernel::Best();
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--samples")
            options.samples = std::strtoull(argv[i + 1], nullptr, 10);
        else if (name == "--full")
            options.samples = std::atoi(argv[i + 1]) != 0 ? kFullSweepSamples : kDefaultSamples;
        else if (name == "--fastest")
            g_fastest = std::atoi(argv[i + 1]) != 0;
        else if (name == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--block")
            g_inputBlock = std::max<size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
        else if (name == "--attenuation")
            options.attenuation = std::atof(argv[i + 1]);
        else if (name == "--input")
            options.input = argv[i + 1];
        else if (name == "--ratio")
            options.ratio = argv[i + 1];
        else if (name == "--baseline")
            options.baseline = std::atoi(argv[i + 1]) != 0;
        else if (name == "--path")
            options.paths.push_back(PathNamed(argv[i + 1]));
    }
    if (options.paths.empty()) {
        for (ResampleKernel::Path path : ResampleKernel::AllPaths())
            if (ResampleKernel::IsAvailable(path))
                options.paths.push_back(path);
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    std::printf("%zu input samples per run in blocks of %zu, %s of %d runs, double output; best path %s\n",
                options.samples, g_inputBlock, g_fastest ? "fastest" : "median", options.runs,
                ResampleKernel::Best()->name);
    if (options.samples < kFullSweepSamples)
        std::printf("the full sweep: --full 1 (about nine to thirteen minutes; raise WINE_TIMEOUT beyond 600 s)\n");
    std::fflush(stdout);
    for (ResampleKernel::Path path : options.paths) {
        g_peaks.push_back(PeakOf(path));
        std::printf("peak of %-6s %6.2f GMAC/s (independent multiply-adds on cache-resident data)\n", path->name,
                    g_peaks.back() * 1e-9);
        std::fflush(stdout);
    }
    BenchInput<short>("short", options);
    BenchInput<float>("float", options);
    BenchInput<double>("double", options);
    return 0;
}
