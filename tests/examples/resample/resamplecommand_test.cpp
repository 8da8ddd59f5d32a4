// What the resample command wrote in its CI runs (each in runs/<name> of the folder in
// RESAMPLE_COMMAND_DIR): an output file whose header, rate and length follow from the factors and the
// preroll, whose samples are those of the engine fed the same record directly (the output of 16-bit
// input at the file's full scale of 1.0), and two pictures.
#include "com/com/detail/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One run of the command: its output folder, its input, and the reduced ratio and preroll it asked for.
struct CommandRun
{
    const char* name;    // the run's folder is runs/<name>
    const char* input;   // relative to RESAMPLE_COMMAND_DIR
    int interpolation;
    int decimation;
    unsigned preroll;
    uint32_t outputRate;
};

const CommandRun kRuns[] = {
    {"default", "runs/default/input.wav", 147, 160, 64, 44100},   // the README's run on a short signal
    {"half", "runs/half/input.wav", 1, 2, 0, 24000},
    {"twice", "runs/twice/input.wav", 2, 1, 0, 96000},
    {"pcm16", "inputs/pcm16.wav", 147, 160, 16, 44100},
};

std::string TestDirectory()
{
    const char* dir = std::getenv("RESAMPLE_COMMAND_DIR");
    return dir != nullptr ? dir : "";
}

std::string RunDirectory(const CommandRun& run) { return TestDirectory() + "/runs/" + run.name; }

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A WAV file as its header says, read without the command's own reader.
struct Wav
{
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0;
    std::vector<unsigned char> data;

    template <typename T>
    std::vector<T> Samples() const
    {
        std::vector<T> samples(data.size() / sizeof(T));
        std::memcpy(samples.data(), data.data(), samples.size() * sizeof(T));
        return samples;
    }
};

Wav ReadWav(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadFile(path);
    Wav wav;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return wav;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const unsigned char* body = bytes.data() + at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            std::memcpy(&wav.tag, body, 2);
            std::memcpy(&wav.channels, body + 2, 2);
            std::memcpy(&wav.rate, body + 4, 4);
            std::memcpy(&wav.byteRate, body + 8, 4);
            std::memcpy(&wav.blockAlign, body + 12, 2);
            std::memcpy(&wav.bits, body + 14, 2);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && at + 8 + size <= bytes.size()) {
            wav.data.assign(body, body + size);
        }
        at += 8 + size + size % 2;
    }
    return wav;
}

size_t SignalOutputCount(const CommandRun& run, size_t inputCount)
{
    return (inputCount * run.interpolation + run.decimation / 2) / run.decimation;
}

// The engine as the filter drives it, fed the record the command's source sends: the input preroll
// as zeros, the signal, the same zeros again; started at the preroll's rounding remainder and limited
// to the signal's output plus the output preroll before and after it.
template <typename TIn>
std::vector<float> EngineOutput(const CommandRun& run, const std::vector<TIn>& signal)
{
    CResample<float, TIn> engine(run.interpolation, run.decimation, 80.0, 0.9);
    const int halfLength = engine.InitFilter(run.interpolation, run.decimation, 80.0, 0.9) / 2;
    const double factor = static_cast<double>(run.decimation) / static_cast<double>(run.interpolation);
    const double exactPreroll = static_cast<double>(run.preroll) * factor + static_cast<double>(halfLength);
    const size_t inputPreroll = static_cast<size_t>(std::ceil(exactPreroll));
    std::vector<TIn> record(inputPreroll, 0);
    record.insert(record.end(), signal.begin(), signal.end());
    record.resize(record.size() + inputPreroll, 0);
    const size_t limit = SignalOutputCount(run, signal.size()) + 2 * static_cast<size_t>(run.preroll);
    // Room for every output sample in one block.
    std::vector<float> out(limit + 1);
    engine.Reset(out.size(), limit, static_cast<double>(inputPreroll) - exactPreroll);
    size_t index = 0;
    bool done = false;
    out.resize(engine.ResampleBlockwise(out.data(), out.size(), record.data(), record.size(), index, true, done));
    return out;
}

// What the command must have written for the run's input: the engine's output, that of 16-bit input
// scaled by 2^-15 to the float file's full scale of 1.0.
std::vector<float> ExpectedOutput(const CommandRun& run, const Wav& input)
{
    if (input.tag == 3)
        return EngineOutput(run, input.Samples<float>());
    std::vector<float> out = EngineOutput(run, input.Samples<short>());
    for (float& value : out)
        value = std::ldexp(value, -15);
    return out;
}

class CommandRunTest : public testing::TestWithParam<CommandRun>
{
};

TEST_P(CommandRunTest, OutputHasTheNewRateTheSignalsLengthAndThePrerollBeforeAndAfter)
{
    const CommandRun& run = GetParam();
    const Wav input = ReadWav(TestDirectory() + "/" + run.input);
    const Wav output = ReadWav(RunDirectory(run) + "/output.wav");
    ASSERT_EQ(input.rate, 48000u);
    ASSERT_FALSE(input.data.empty());
    EXPECT_EQ(output.tag, 3);   // IEEE float
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(output.bits, 32);
    EXPECT_EQ(output.blockAlign, 4);
    EXPECT_EQ(output.rate, run.outputRate);
    EXPECT_EQ(output.byteRate, run.outputRate * 4u);
    const size_t inputCount = input.data.size() / input.blockAlign;
    EXPECT_EQ(output.data.size() / 4, SignalOutputCount(run, inputCount) + 2 * run.preroll);
}

TEST_P(CommandRunTest, OutputEqualsTheEngineFedDirectly)
{
    const CommandRun& run = GetParam();
    const Wav input = ReadWav(TestDirectory() + "/" + run.input);
    const std::vector<float> output = ReadWav(RunDirectory(run) + "/output.wav").Samples<float>();
    ASSERT_TRUE(input.tag == 3 || (input.tag == 1 && input.bits == 16)) << "the test reads float or 16-bit input";
    const std::vector<float> expected = ExpectedOutput(run, input);
    ASSERT_EQ(output.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += std::memcmp(&output[i], &expected[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples";
}

TEST_P(CommandRunTest, SpectrogramsArePngImages)
{
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const char* name : {"/input.png", "/output.png"}) {
        const std::vector<unsigned char> png = ReadFile(RunDirectory(GetParam()) + name);
        ASSERT_GT(png.size(), 1000u) << name;
        EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CommandRunTest, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<CommandRun>& info) { return std::string(info.param.name); });

} // namespace
