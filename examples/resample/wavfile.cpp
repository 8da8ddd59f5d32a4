/*
 * Reads the format and samples of RIFF WAVE files and writes new ones with a fixed 58-byte header.
 * Opening a file walks its chunks up to the sample data, checks the format on the way and leaves
 * the file position at the first sample, where Read carries on. Writing puts a blank header into a
 * part file and appends data while counting its bytes; Commit fills in the header from that count
 * and renames the file. Constructors and Commit report errors through Fail, Read and Write through
 * their return values.
 */
#include "examples/resample/wavfile.h"

#include "examples/resample/commanderror.h"

#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <cstring>

namespace ResampleCommand {

namespace {

// Filled straight from the file, so its layout must stay these 8 bytes. The size counts neither
// this header nor the pad byte after a chunk of odd length.
struct ChunkHeader
{
    char id[4];
    uint32_t size;
};

// Chunk ids have no terminator, hence a comparison of exactly four bytes; the space in "fmt "
// counts.
bool IsId(const char* id, const char* expected) { return std::memcmp(id, expected, 4) == 0; }

std::wstring SystemText(DWORD error)
{
    return ComErrorText(HRESULT_FROM_WIN32(error));
}

// An extensible format whose sub-format is PCM or IEEE float, reduced to that plain tag.
WAVEFORMATEX PlainFormat(const BYTE* pFormat, uint32_t size)
{
    // A 16-byte format chunk stops before cbSize, so the rest stays zero; of a longer one, the
    // copy takes no more than the structure holds.
    WAVEFORMATEX format = {};
    std::memcpy(&format, pFormat, std::min<size_t>(size, sizeof(WAVEFORMATEX)));
    format.cbSize = 0;
    // A chunk too short for the whole extensible structure, or with another sub-format, keeps the
    // extensible tag.
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && size >= sizeof(WAVEFORMATEXTENSIBLE)) {
        WAVEFORMATEXTENSIBLE extensible;
        std::memcpy(&extensible, pFormat, sizeof(extensible));
        if (IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
            format.wFormatTag = WAVE_FORMAT_PCM;
        else if (IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT))
            format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    }
    return format;
}

// The fields a reader divides by, or a filter takes as the stream's shape, refused with their name:
// a connection that fails on them cannot say why.
void CheckFormat(const std::wstring& path, const WAVEFORMATEX& format)
{
    const std::wstring file = L"'" + path + L"' has ";
    if (format.nChannels == 0)
        Fail(file + L"0 channels in its format chunk");
    if (format.nSamplesPerSec == 0)
        Fail(file + L"a sample rate of 0 in its format chunk");
    if (format.nBlockAlign == 0)
        Fail(file + L"a block align of 0 in its format chunk");
    // For other tags the block align need not follow from the sample width, so the checks below do
    // not apply.
    if (format.wFormatTag != WAVE_FORMAT_PCM && format.wFormatTag != WAVE_FORMAT_IEEE_FLOAT)
        return;
    if (format.wBitsPerSample == 0)
        Fail(file + L"0 bits per sample in its format chunk");
    // Bits are rounded up to whole bytes: 12-bit mono takes 2 bytes, 24-bit stereo 2 * 3 = 6.
    const unsigned expected = format.nChannels * ((format.wBitsPerSample + 7u) / 8u);
    if (format.nBlockAlign != expected)
        Fail(file + L"a block align of " + std::to_wstring(format.nBlockAlign) + L" in its format chunk, not the " +
             std::to_wstring(expected) + L" bytes that " + std::to_wstring(format.nChannels) + L" channel(s) of " +
             std::to_wstring(format.wBitsPerSample) + L"-bit samples take");
}

} // namespace

WavReader::WavReader(const std::wstring& path)
{
    m_file = _wfopen(path.c_str(), L"rb");
    if (m_file == nullptr)
        Fail(L"cannot open '" + path + L"': " + SystemText(GetLastError() != 0 ? GetLastError() : ERROR_FILE_NOT_FOUND));
    char riff[12];
    if (std::fread(riff, 1, 12, m_file) != 12 || !IsId(riff, "RIFF") || !IsId(riff + 8, "WAVE"))
        Fail(L"'" + path + L"' is not a WAV file (no RIFF WAVE header)");
    bool haveFormat = false;
    ChunkHeader chunk;
    while (std::fread(&chunk, sizeof(chunk), 1, m_file) == 1) {
        if (IsId(chunk.id, "fmt ")) {
            // 16 bytes reach through wBitsPerSample, the last field needed; 4096 is the size of
            // the block the chunk is read into.
            if (chunk.size < 16 || chunk.size > 4096)
                Fail(L"'" + path + L"' has a damaged format chunk");
            BYTE block[4096];
            if (std::fread(block, 1, chunk.size, m_file) != chunk.size)
                Fail(L"'" + path + L"' ends inside its format chunk");
            m_format = PlainFormat(block, chunk.size);
            CheckFormat(path, m_format);
            haveFormat = true;
            // Chunks start at even offsets, so an odd size is followed by a pad byte that must be
            // skipped to find the next header.
            if (chunk.size % 2 != 0)
                std::fseek(m_file, 1, SEEK_CUR);
        } else if (IsId(chunk.id, "data")) {
            // The format has to come first because its block align is the divisor used to trim the
            // data below.
            if (!haveFormat)
                Fail(L"'" + path + L"' has its sample data before its format");
            // A writer that could not finish leaves the size too large or 0xFFFFFFFF: the file's end counts.
            const long start = std::ftell(m_file);
            std::fseek(m_file, 0, SEEK_END);
            const uint64_t available = static_cast<uint64_t>(std::ftell(m_file) - start);
            std::fseek(m_file, start, SEEK_SET);
            m_announcedDataBytes = chunk.size;
            m_endsEarly = chunk.size > available;
            m_dataBytes = std::min<uint64_t>(chunk.size, available);
            // Whole sample frames only: with 1000 bytes announced, 603 present and a block align
            // of 4, 600 remain and m_endsEarly is set.
            m_dataBytes -= m_dataBytes % m_format.nBlockAlign;
            if (m_dataBytes == 0)
                Fail(L"'" + path + L"' holds no samples");
            // The file position is back at the first sample here, as Read needs it; chunks after
            // the data are not looked at.
            m_dataLeft = m_dataBytes;
            return;
        } else {
            std::fseek(m_file, static_cast<long>(chunk.size + chunk.size % 2), SEEK_CUR);
        }
    }
    Fail(L"'" + path + L"' is not a WAV file (no " + (haveFormat ? L"data" : L"format") + L" chunk)");
}

WavReader::~WavReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

// Capping the request at m_dataLeft keeps chunks behind the sample data from being returned as
// samples. At the end the cap is 0, and so is the result.
size_t WavReader::Read(void* pData, size_t bytes)
{
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(bytes, m_dataLeft));
    const size_t got = std::fread(pData, 1, wanted, m_file);
    m_dataLeft -= got;
    return got;
}

WavWriter::WavWriter(const std::wstring& path, const WAVEFORMATEX& format)
    : m_path(path), m_partPath(path + L".part"), m_format(format)
{
    // The header written by Commit has no room for extra format bytes, so the format must announce
    // none.
    m_format.cbSize = 0;
    m_file = _wfopen(m_partPath.c_str(), L"wb");
    if (m_file == nullptr)
        Fail(L"cannot write '" + m_partPath + L"': " + SystemText(GetLastError() != 0 ? GetLastError() : ERROR_ACCESS_DENIED));
    // RIFF, fmt (18 bytes), fact and data headers; the sizes are written by Commit.
    BYTE header[58] = {};
    if (std::fwrite(header, 1, sizeof(header), m_file) != sizeof(header))
        Fail(L"cannot write '" + m_partPath + L"'");
}

WavWriter::~WavWriter()
{
    // Commit sets m_file to null, so this branch runs only for an uncommitted file. It is closed
    // first because Windows does not delete a file that this process still holds open this way.
    if (m_file != nullptr) {
        std::fclose(m_file);
        DeleteFileW(m_partPath.c_str());
    }
}

bool WavWriter::Write(const void* pData, size_t bytes)
{
    // Checked before writing, so that the 32-bit sizes in Commit can hold the total.
    if (m_dataBytes + bytes > kWavMaxDataBytes)
        return false;
    if (std::fwrite(pData, 1, bytes, m_file) != bytes)
        return false;
    m_dataBytes += bytes;
    return true;
}

void WavWriter::Commit()
{
    const uint32_t dataBytes = static_cast<uint32_t>(m_dataBytes);
    const uint32_t frames = static_cast<uint32_t>(SampleCount());
    // The RIFF size leaves out its own 8 bytes: 58 - 8 = 50, plus data and pad. 3 data bytes give
    // 54 in a file of 62.
    const uint32_t riffSize = 50 + dataBytes + dataBytes % 2;
    const uint32_t fmtSize = 18, factSize = 4;
    BYTE header[58];
    BYTE* p = header;
    // Each call copies n bytes and moves p on, so the order of the calls is the file layout: 12 +
    // 26 + 12 + 8 = 58 bytes, the length of the blank header it replaces.
    auto put = [&p](const void* pValue, size_t n) { std::memcpy(p, pValue, n); p += n; };
    put("RIFF", 4); put(&riffSize, 4); put("WAVE", 4);
    put("fmt ", 4); put(&fmtSize, 4); put(&m_format, 18);
    put("fact", 4); put(&factSize, 4); put(&frames, 4);
    put("data", 4); put(&dataBytes, 4);
    const BYTE pad = 0;
    // The pad byte goes first, while the file position is still at the end of the data; the seek
    // then moves to the header.
    const bool written = (dataBytes % 2 == 0 || std::fwrite(&pad, 1, 1, m_file) == 1) &&
                         std::fseek(m_file, 0, SEEK_SET) == 0 &&
                         std::fwrite(header, 1, sizeof(header), m_file) == sizeof(header);
    // Closing flushes buffered data and can fail itself, so its result counts too. It must come
    // before the rename, and the null pointer keeps the destructor from closing the file again.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!written || !closed) {
        DeleteFileW(m_partPath.c_str());
        Fail(L"cannot write '" + m_partPath + L"'");
    }
    if (!MoveFileExW(m_partPath.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Saved first, since DeleteFileW may replace the last error.
        const DWORD error = GetLastError();
        DeleteFileW(m_partPath.c_str());
        Fail(L"cannot write '" + m_path + L"': " + SystemText(error));
    }
}

std::wstring DescribeFormat(const WAVEFORMATEX& format)
{
    std::wstring text = std::to_wstring(format.wBitsPerSample) + L"-bit ";
    if (format.wFormatTag == WAVE_FORMAT_PCM)
        text += L"PCM";
    else if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        text += L"float";
    else {
        // Tags without a name here are shown in hexadecimal: 85 becomes "format 0x0055".
        wchar_t tag[16];
        swprintf(tag, 16, L"0x%04X", format.wFormatTag);
        text += std::wstring(L"format ") + tag;
    }
    if (format.nChannels != 1)
        text += L", " + std::to_wstring(format.nChannels) + L" channels";
    return text;
}

WAVEFORMATEX MakeMonoFormat(WORD formatTag, WORD bitsPerSample, DWORD samplesPerSec)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = formatTag;
    format.nChannels = 1;
    format.nSamplesPerSec = samplesPerSec;
    format.wBitsPerSample = bitsPerSample;
    // Expects a width of whole bytes: 32 bits at 48000 Hz give a block align of 4 and 192000 bytes
    // per second.
    format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8);
    format.nAvgBytesPerSec = samplesPerSec * format.nBlockAlign;
    return format;
}

} // namespace ResampleCommand
