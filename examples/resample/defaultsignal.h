// The signal the command resamples when no file is given: a linear chirp over the whole input band
// and a steady tone, which shows in a spectrogram what the low-pass keeps and what it removes.
#pragma once

#include "examples/resample/wavfile.h"

#include <vector>

namespace ResampleCommand {

struct DefaultSignal
{
    static constexpr DWORD kRate = 48000;
    static constexpr double kChirpStartHz = 20.0;
    static constexpr double kChirpEndHz = 23900.0;   // just below the input's Nyquist frequency
    static constexpr double kChirpAmplitude = 0.5;
    static constexpr double kToneHz = 1000.0;
    static constexpr double kToneAmplitude = 0.25;
};

// seconds × 48000 samples of the chirp plus the tone, as 32-bit float.
std::vector<float> MakeDefaultSignal(double seconds);

// Reads samples from memory.
class MemoryReader final : public SampleReader
{
public:
    explicit MemoryReader(const std::vector<float>& samples) : m_samples(samples) {}
    size_t Read(void* pData, size_t bytes) override;

private:
    const std::vector<float>& m_samples;
    size_t m_offset = 0;   // bytes given so far
};

} // namespace ResampleCommand
