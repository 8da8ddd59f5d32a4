// Throughput of the resampling engine against a plain scalar evaluation of the same formula, measured in
// the same run on the same input: output samples per second, multiply-adds per second (nc per output),
// their share of the machine's multiply-add peak and the speed-up, each the median (or the fastest) of
// several runs; with several input block sizes, also each block size's speed relative to the reference
// block (4096 input samples when it is among them).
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

// One pass of about that many multiply-adds: their rate per second.
double PeakSse2(double multiplyAdds);
double PeakAvx2(double multiplyAdds);
double PeakAvx512(double multiplyAdds);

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

// Input samples per call unless --block says otherwise; the speeds of several block sizes are compared
// with this one's when it is among them.
constexpr size_t kReferenceBlock = 4096;

// The caller's output block for an input block: twice the input block, or half of what the block makes
// where the ratio exceeds 4, so that the output ring (three output blocks) holds what a block makes
// besides the samples still pending from earlier blocks.
size_t OutputBlock(size_t inputBlock, const Design& d)
{
    const size_t made = static_cast<size_t>(static_cast<double>(inputBlock) * d.L / d.M) + 2;
    return std::max(2 * inputBlock, made / 2 + 1);
}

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
    std::vector<Design> designs{std::begin(kDesigns), std::end(kDesigns)};  // --design replaces the list
    std::vector<size_t> blocks{kReferenceBlock};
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

// The stream as the filter's owner feeds it: blocks of inputBlock samples, whole output blocks delivered
// into the caller's buffer, then the finishing calls.
template <typename TIn>
Measurement RunEngine(CResample<double, TIn>& engine, const std::vector<TIn>& input, size_t inputBlock,
                      size_t outBlock, bool fingerprint)
{
    engine.Reset(outBlock, SIZE_MAX, 0.0);
    std::vector<double> out(outBlock);
    Measurement m;
    for (size_t position = 0; position < input.size(); position += inputBlock) {
        size_t index = 0;
        bool done = false;
        const size_t size = std::min(inputBlock, input.size() - position);
        size_t n = engine.ResampleBlockwise(out.data(), outBlock, input.data() + position, size, index, false, done);
        while (n > 0) {
            AddOutputs(m, out.data(), n, fingerprint);
            index = 0;
            n = engine.ResampleBlockwise(out.data(), outBlock, nullptr, 0, index, false, done);
        }
    }
    for (bool done = false; !done;) {
        size_t index = 0;
        const size_t n = engine.ResampleBlockwise(out.data(), outBlock, nullptr, 0, index, true, done);
        AddOutputs(m, out.data(), n, fingerprint);
    }
    return m;
}

template <typename TIn>
Measurement RunPlain(const FilterBank& bank, const PlainResampler::Timing& timing, const std::vector<TIn>& padded,
                     size_t inputSize, size_t outBlock, bool fingerprint)
{
    const TIn* first = padded.data() + (timing.numFiltCoeff - 1);
    std::vector<double> out(outBlock);
    Measurement m;
    size_t filled = 0;
    for (int64_t index = 0;; ++index) {
        const PlainResampler::OutputPosition p = PlainResampler::PositionOf(timing, index);
        if (p.newestInput >= static_cast<int64_t>(inputSize))
            break;
        out[filled++] = PlainResampler::DotProduct(bank[p.branch], first + p.newestInput);
        if (filled == outBlock) {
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

double PlainPeak(double multiplyAdds)
{
    return PeakSse2(multiplyAdds) / 2;
}

// Multiply-adds per second of independent products on cache-resident data, by path: the plain loop's
// is the SSE2 figure of one lane. A path without a peak loop here shows no share of the peak.
const struct
{
    const char* path;
    double (*peak)(double multiplyAdds);
} kPeaks[] = {{"plain", &PlainPeak}, {"sse2", &PeakSse2}, {"avx2", &PeakAvx2}, {"avx512", &PeakAvx512}};

// One pass of the path's peak loop; 0 for a path without one.
double PeakOf(ResampleKernel::Path path, double multiplyAdds)
{
    for (const auto& entry : kPeaks)
        if (std::strcmp(entry.path, path->name) == 0)
            return entry.peak(multiplyAdds);
    return 0.0;
}

// The passes at the start: the best of several of 10^9 multiply-adds, the first ones may run before the
// clock has risen. On a shared machine (or a virtual one whose other threads share the core) the rate
// the core gives changes from minute to minute, so each group also runs a short pass of every peak loop
// in each of its runs, in turn with the measured series: its shares are taken of the best of those.
constexpr double kStartPassMultiplyAdds = 1e9;
constexpr int kStartPasses = 7;
constexpr double kRunPassMultiplyAdds = 2e8;

// The block size whose speed the others are compared with: the reference block when it was asked for,
// else the first one.
size_t ComparedBlock(const std::vector<size_t>& blocks)
{
    return std::find(blocks.begin(), blocks.end(), kReferenceBlock) != blocks.end() ? kReferenceBlock
                                                                                     : blocks.front();
}

template <typename TIn>
void BenchInput(const char* typeName, const Options& options)
{
    if (!options.input.empty() && options.input != typeName)
        return;
    const std::vector<TIn> input = RandomInput<TIn>(options.samples);
    const size_t blocks = options.blocks.size();
    const size_t paths = options.paths.size();
    for (const Design& d : options.designs) {
        if (!options.ratio.empty() && options.ratio != std::to_string(d.L) + "/" + std::to_string(d.M))
            continue;
        if (options.attenuation != 0.0 && options.attenuation != d.attenuation)
            continue;
        CResample<double, TIn> engine(d.L, d.M, d.attenuation, d.percentPass);
        const int nc = engine.m_numFiltCoeff;
        char group[64];
        std::snprintf(group, sizeof group, "%-6s %3d/%-3d A=%-3g pp=%-4g nc=%-4d", typeName, d.L, d.M, d.attenuation,
                      d.percentPass, nc);
        // A group may take minutes: say what is being measured before its figures come.
        std::printf("%s measuring %d runs of %s%zu paths", group, options.runs,
                    options.baseline ? "the baseline and " : "", paths);
        if (blocks > 1)
            std::printf(" at %zu block sizes", blocks);
        std::printf(" ...\n");
        std::fflush(stdout);
        const PlainResampler::Timing timing{engine.GetInterpolationFactor(),
                                            static_cast<int>(engine.GetDecimationFactor()), nc, 0};
        const std::vector<TIn> padded = PlainResampler::PadWithSilence(input, nc);
        const size_t plainOutBlock = OutputBlock(ComparedBlock(options.blocks), d);
        auto runPlain = [&](bool fingerprint) {
            return RunPlain(engine.GetFilterCoeffs(), timing, padded, input.size(), plainOutBlock, fingerprint);
        };
        auto runPath = [&](ResampleKernel::Path path, size_t block, bool fingerprint) {
            ResampleKernel::Force(path);
            return RunEngine(engine, input, block, OutputBlock(block, d), fingerprint);
        };

        // Run by run in turn, so that every series sees the same conditions of the machine.
        std::vector<double> plainSeconds;
        std::vector<std::vector<double>> seriesSeconds(paths * blocks);
        std::vector<double> peaks(paths, 0.0);
        for (int run = 0; run < options.runs; ++run) {
            if (options.baseline)
                plainSeconds.push_back(Timed([&] { return runPlain(false); }).seconds);
            for (size_t p = 0; p < paths; ++p) {
                peaks[p] = std::max(peaks[p], PeakOf(options.paths[p], kRunPassMultiplyAdds));
                for (size_t b = 0; b < blocks; ++b)
                    seriesSeconds[p * blocks + b].push_back(
                        Timed([&] { return runPath(options.paths[p], options.blocks[b], false); }).seconds);
            }
        }

        Measurement plainRun;
        double plainTime = 0.0;
        if (options.baseline) {
            plainRun = runPlain(true);
            plainTime = Representative(plainSeconds);
            std::printf("%s %-8s %8.2f Mout/s %6.2f GMAC/s\n", group, "baseline", plainRun.outputs / plainTime * 1e-6,
                        plainRun.outputs * double(nc) / plainTime * 1e-9);
        }
        for (size_t p = 0; p < paths; ++p) {
            const ResampleKernel::Path path = options.paths[p];
            if (peaks[p] > 0.0)
                std::printf("%s %-8s peak %6.2f GMAC/s in these runs\n", group, path->name, peaks[p] * 1e-9);
            double comparedTime = 0.0;
            for (size_t b = 0; b < blocks; ++b)
                if (options.blocks[b] == ComparedBlock(options.blocks))
                    comparedTime = Representative(seriesSeconds[p * blocks + b]);
            for (size_t b = 0; b < blocks; ++b) {
                const size_t block = options.blocks[b];
                const Measurement engineRun = runPath(path, block, options.baseline);
                const double engineTime = Representative(seriesSeconds[p * blocks + b]);
                const double outputs = static_cast<double>(engineRun.outputs);
                const double macs = outputs * nc / engineTime;
                std::printf("%s %-8s", group, path->name);
                if (blocks > 1)
                    std::printf(" block %-6zu", block);
                std::printf(" %8.2f Mout/s %6.2f GMAC/s (%3.0f%% of peak)", outputs / engineTime * 1e-6, macs * 1e-9,
                            peaks[p] > 0.0 ? 100.0 * macs / peaks[p] : 0.0);
                if (blocks > 1)
                    std::printf("  %4.2f of block %zu", comparedTime / engineTime, ComparedBlock(options.blocks));
                if (options.baseline)
                    std::printf("  x%6.2f  %s", plainTime / engineTime,
                                engineRun.outputs == plainRun.outputs && engineRun.hash == plainRun.hash
                                    ? "bit-identical"
                                    : "OUTPUTS DIFFER");
                std::printf("\n");
                std::fflush(stdout);
            }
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

// "L/M/A/pp", for example "1/2/100/0.95"; false when it is not four numbers.
bool ParseDesign(const char* text, Design& design)
{
    char rest = 0;
    return std::sscanf(text, "%d/%d/%lf/%lf%c", &design.L, &design.M, &design.attenuation, &design.percentPass,
                       &rest) == 4;
}

// "256,1024,4096": the block sizes of a sweep, each at least 1.
std::vector<size_t> ParseBlocks(const char* text)
{
    std::vector<size_t> blocks;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        blocks.push_back(std::max<size_t>(1, std::strtoull(p, &end, 10)));
        p = *end == ',' ? end + 1 : end + std::strlen(end);
    }
    return blocks;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    std::vector<Design> designs;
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
            options.blocks = ParseBlocks(argv[i + 1]);
        else if (name == "--attenuation")
            options.attenuation = std::atof(argv[i + 1]);
        else if (name == "--input")
            options.input = argv[i + 1];
        else if (name == "--ratio")
            options.ratio = argv[i + 1];
        else if (name == "--design") {
            Design design{};
            if (ParseDesign(argv[i + 1], design))
                designs.push_back(design);
            else
                std::fprintf(stderr, "ignored --design %s: expected L/M/attenuation/passband\n", argv[i + 1]);
        } else if (name == "--baseline")
            options.baseline = std::atoi(argv[i + 1]) != 0;
        else if (name == "--path")
            options.paths.push_back(PathNamed(argv[i + 1]));
    }
    if (!designs.empty())
        options.designs = designs;
    if (options.blocks.empty())
        options.blocks.push_back(kReferenceBlock);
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
    std::printf("%zu input samples per run in blocks of", options.samples);
    for (size_t b = 0; b < options.blocks.size(); ++b)
        std::printf("%s%zu", b ? ", " : " ", options.blocks[b]);
    std::printf(", %s of %d runs, double output; best path %s\n", g_fastest ? "fastest" : "median", options.runs,
                ResampleKernel::Best()->name);
    if (options.samples < kFullSweepSamples)
        std::printf("the full sweep: --full 1 (about nine to thirteen minutes; raise WINE_TIMEOUT beyond 600 s)\n");
    std::fflush(stdout);
    for (ResampleKernel::Path path : options.paths) {
        double peak = 0.0;
        for (int pass = 0; pass < kStartPasses; ++pass)
            peak = std::max(peak, PeakOf(path, kStartPassMultiplyAdds));
        std::printf("peak of %-6s %6.2f GMAC/s (independent multiply-adds on cache-resident data)\n", path->name,
                    peak * 1e-9);
        std::fflush(stdout);
    }
    BenchInput<short>("short", options);
    BenchInput<float>("float", options);
    BenchInput<double>("double", options);
    return 0;
}
