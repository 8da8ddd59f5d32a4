// What the resample command wrote in its CI run (the directory in RESAMPLE_COMMAND_DIR, the preroll
// in RESAMPLE_COMMAND_PREROLL): an output file whose rate and length follow from the factors and the
// preroll, whose samples are those of the engine fed the same record directly, and two pictures.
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

constexpr int kInterpolation = 147;
constexpr int kDecimation = 160;

std::string RunDirectory()
{
    const char* dir = std::getenv("RESAMPLE_COMMAND_DIR");
    return dir != nullptr ? dir : "";
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A float WAV file as its header says, read without the command's own reader.
struct FloatWav
{
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<float> samples;
};

FloatWav ReadFloatWav(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadFile(path);
    FloatWav wav;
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
            std::memcpy(&wav.bits, body + 14, 2);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && at + 8 + size <= bytes.size()) {
            wav.samples.resize(size / sizeof(float));
            std::memcpy(wav.samples.data(), body, wav.samples.size() * sizeof(float));
        }
        at += 8 + size + size % 2;
    }
    return wav;
}

// The engine as the filter drives it, fed the record the command's source sends: the input preroll
// as zeros, the signal, the same zeros again; started at the preroll's rounding remainder and limited
// to the signal's output plus the output preroll before and after it.
std::vector<float> EngineOutput(const std::vector<float>& signal, unsigned preroll, size_t mainCount)
{
    CResample<float, float> engine(kInterpolation, kDecimation, 80.0, 0.9);
    const int halfLength = engine.InitFilter(kInterpolation, kDecimation, 80.0, 0.9) / 2;
    const double factor = static_cast<double>(kDecimation) / static_cast<double>(kInterpolation);
    const double exactPreroll = static_cast<double>(preroll) * factor + static_cast<double>(halfLength);
    const size_t inputPreroll = static_cast<size_t>(std::ceil(exactPreroll));
    std::vector<float> record(inputPreroll, 0.0f);
    record.insert(record.end(), signal.begin(), signal.end());
    record.resize(record.size() + inputPreroll, 0.0f);
    const size_t limit = mainCount + 2 * static_cast<size_t>(preroll);
    engine.Reset(record.size(), limit, static_cast<double>(inputPreroll) - exactPreroll);
    std::vector<float> out(record.size());
    size_t index = 0;
    bool done = false;
    out.resize(engine.ResampleBlockwise(out.data(), out.size(), record.data(), record.size(), index, true, done));
    return out;
}

TEST(ResampleCommand, OutputHasTheNewRateTheSignalsLengthAndThePrerollBeforeAndAfter)
{
    const FloatWav input = ReadFloatWav(RunDirectory() + "/input.wav");
    const FloatWav output = ReadFloatWav(RunDirectory() + "/output.wav");
    const unsigned preroll = static_cast<unsigned>(std::atoi(std::getenv("RESAMPLE_COMMAND_PREROLL")));
    ASSERT_EQ(input.rate, 48000u);
    ASSERT_FALSE(input.samples.empty());
    EXPECT_EQ(output.tag, 3);   // IEEE float
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(output.bits, 32);
    EXPECT_EQ(output.rate, 44100u);
    const size_t mainCount = (input.samples.size() * kInterpolation + kDecimation / 2) / kDecimation;
    EXPECT_EQ(output.samples.size(), mainCount + 2 * preroll);
}

TEST(ResampleCommand, OutputEqualsTheEngineFedDirectly)
{
    const FloatWav input = ReadFloatWav(RunDirectory() + "/input.wav");
    const FloatWav output = ReadFloatWav(RunDirectory() + "/output.wav");
    const unsigned preroll = static_cast<unsigned>(std::atoi(std::getenv("RESAMPLE_COMMAND_PREROLL")));
    const size_t mainCount = (input.samples.size() * kInterpolation + kDecimation / 2) / kDecimation;
    const std::vector<float> expected = EngineOutput(input.samples, preroll, mainCount);
    ASSERT_EQ(output.samples.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += std::memcmp(&output.samples[i], &expected[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u) << "of " << expected.size() << " samples";
}

TEST(ResampleCommand, SpectrogramsArePngImages)
{
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const char* name : {"/input.png", "/output.png"}) {
        const std::vector<unsigned char> png = ReadFile(RunDirectory() + name);
        ASSERT_GT(png.size(), 1000u) << name;
        EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0) << name;
    }
}

} // namespace
