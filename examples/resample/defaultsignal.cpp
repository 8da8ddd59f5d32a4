/*
 * Computes the built-in test signal as a block of floats and serves such a block as a byte stream
 * through the SampleReader interface.
 */
#include "examples/resample/defaultsignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ResampleCommand {

std::vector<float> MakeDefaultSignal(double seconds)
{
    // The length is rounded to whole samples, and the duration is then derived from that count, so
    // the sweep fits the samples really made: 4 s give 192000 samples and a sweep of 5970 Hz per
    // second.
    const size_t count = static_cast<size_t>(std::llround(seconds * DefaultSignal::kRate));
    const double duration = static_cast<double>(count) / DefaultSignal::kRate;
    const double sweep = (DefaultSignal::kChirpEndHz - DefaultSignal::kChirpStartHz) / duration;
    const double twoPi = 2.0 * 3.14159265358979323846;
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / DefaultSignal::kRate;
        // The instantaneous frequency rises linearly: the phase is its integral.
        const double chirpPhase = twoPi * (DefaultSignal::kChirpStartHz * t + 0.5 * sweep * t * t);
        // The two amplitudes add up to at most 0.75, so the sum stays within full scale.
        samples[i] = static_cast<float>(DefaultSignal::kChirpAmplitude * std::sin(chirpPhase) +
                                        DefaultSignal::kToneAmplitude * std::sin(twoPi * DefaultSignal::kToneHz * t));
    }
    return samples;
}

size_t MemoryReader::Read(void* pData, size_t bytes)
{
    const size_t total = m_samples.size() * sizeof(float);
    // The offset never passes the total, so the subtraction cannot wrap; at the end the reader
    // gives fewer bytes than asked, then 0.
    const size_t n = std::min(bytes, total - m_offset);
    std::memcpy(pData, reinterpret_cast<const BYTE*>(m_samples.data()) + m_offset, n);
    m_offset += n;
    return n;
}

} // namespace ResampleCommand
