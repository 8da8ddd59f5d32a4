// WAV files of one stream: the header read into a wave format and the sample data read in blocks; a
// writer that fills a hidden file and gives it its name only when the data is complete.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace ResampleCommand {

// Where a stream of samples comes from; Read fills up to bytes and returns how many it gave (0 at the end).
class SampleReader
{
public:
    virtual ~SampleReader() = default;
    virtual size_t Read(void* pData, size_t bytes) = 0;
};

// The most sample data one WAV file holds: the whole file, the writer's 58-byte header included, stays within
// the 32 bits of RIFF's sizes.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 58;

// A WAV file opened for reading. The format is WAVEFORMATEX with an extensible format reduced to its
// plain tag (PCM or IEEE float), so that a filter sees the tag it knows. Throws CVorlException with the
// file's name for a file that cannot be opened, is no WAV file, has no sample data, or whose format has
// 0 channels, a sample rate of 0, or a block align of 0 or, for PCM and float, 0 bits per sample or a
// block align that does not match its channels and sample width (naming the field). A data chunk that claims more than the file holds
// is read as far as the file goes.
class WavReader final : public SampleReader
{
public:
    explicit WavReader(const std::wstring& path);
    ~WavReader() override;
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const WAVEFORMATEX& Format() const { return m_format; }
    uint64_t SampleCount() const { return m_dataBytes / m_format.nBlockAlign; }
    // Whether the file ends before the sample data its header announces, and that size in bytes.
    bool EndsEarly() const { return m_endsEarly; }
    uint64_t AnnouncedDataBytes() const { return m_announcedDataBytes; }
    size_t Read(void* pData, size_t bytes) override;

private:
    FILE* m_file = nullptr;
    WAVEFORMATEX m_format = {};
    uint64_t m_announcedDataBytes = 0;
    bool m_endsEarly = false;
    uint64_t m_dataBytes = 0;
    uint64_t m_dataLeft = 0;
};

// Writes a WAV file of the given format. The data goes to "<path>.part"; Commit completes the header
// and renames it to path (replacing an older file). Without Commit the part file is deleted, so that
// a failed run leaves no file that looks complete. Throws CVorlException when a write fails.
class WavWriter
{
public:
    WavWriter(const std::wstring& path, const WAVEFORMATEX& format);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Returns false when the file could not take the data (disk full, too large for WAV).
    bool Write(const void* pData, size_t bytes);
    void Commit();
    uint64_t SampleCount() const { return m_dataBytes / m_format.nBlockAlign; }

private:
    std::wstring m_path;
    std::wstring m_partPath;
    FILE* m_file = nullptr;
    WAVEFORMATEX m_format;
    uint64_t m_dataBytes = 0;
};

// "32-bit float", "16-bit PCM", "8-bit format 0x0055"...; with the channel count when it is not 1.
std::wstring DescribeFormat(const WAVEFORMATEX& format);
// A mono format of the tag and width at the rate, its derived fields filled in.
WAVEFORMATEX MakeMonoFormat(WORD formatTag, WORD bitsPerSample, DWORD samplesPerSec);

} // namespace ResampleCommand
