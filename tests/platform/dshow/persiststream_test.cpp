#include "comtestsupport.h"
#include "tests/support/endlessstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A persisted object whose own content is one 32-bit value.
class CPersistedValue final : public CPersistStream
{
public:
    CPersistedValue() : CPersistStream(nullptr, nullptr) {}

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The objects live on the stack, so the count is fixed and no Release can delete them.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* pClsid) override
    {
        *pClsid = CLSID_NULL;
        return S_OK;
    }

    HRESULT WriteToStream(IStream* pStream) override
    {
        if (m_writeResult != S_OK)
            return m_writeResult;
        return pStream->Write(&m_value, sizeof(m_value), nullptr);
    }
    HRESULT ReadFromStream(IStream* pStream) override
    {
        // Counted before anything can fail, so 0 proves that Load did not get as far as the
        // content.
        ++m_reads;
        ULONG cbRead = 0;
        HRESULT hr = pStream->Read(&m_value, sizeof(m_value), &cbRead);
        // A stream may report success for fewer bytes than asked at its end, so a short read is
        // turned into a failure here.
        return SUCCEEDED(hr) && cbRead != sizeof(m_value) ? E_FAIL : hr;
    }
    int SizeMax() override { return sizeof(m_value); }
    DWORD GetSoftwareVersion() override { return m_version; }

    DWORD FileVersion() const { return mPS_dwFileVersion; }

    int m_value = 0;
    int m_reads = 0;
    DWORD m_version = 0;
    HRESULT m_writeResult = S_OK;
};

ComRef<IStream> StreamWith(const std::vector<BYTE>& bytes)
{
    ComRef<IStream> stream;
    // TRUE makes the stream free its memory with its last release.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    LARGE_INTEGER start{};
    // Writing leaves the position at the end, where Load would find nothing to read.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return stream;
}

std::vector<BYTE> BytesOf(IStream* pStream)
{
    // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
    STATSTG stat{};
    pStream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    // Save leaves the position behind its data, so reading has to go back to the start.
    pStream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG cbRead = 0;
    pStream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &cbRead);
    return bytes;
}

std::vector<BYTE> WideBytes(const std::wstring& text, int value)
{
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value + 1));
    return bytes;
}

TEST(CPersistStreamTest, SaveWritesTheVersionTextThenTheContent)
{
    CPersistedValue object;
    object.m_value = 0x01020304;
    ComRef<IStream> stream = StreamWith({});
    ASSERT_EQ(object.Save(stream.Get(), TRUE), S_OK);
    // Eleven digits and a blank, then the four bytes of the value.
    EXPECT_EQ(BytesOf(stream.Get()), WideBytes(L"00000000000 ", 0x01020304));

    object.m_version = 12;
    // A fresh stream, as a second Save into the old one would append to the first.
    stream = StreamWith({});
    ASSERT_EQ(object.Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(stream.Get()), WideBytes(L"00000000012 ", 0x01020304));

    ULARGE_INTEGER size{};
    ASSERT_EQ(object.GetSizeMax(&size), S_OK);
    // 12 characters of 2 bytes make 24, and the object's SizeMax is added.
    EXPECT_EQ(size.QuadPart, 24u + sizeof(int));
}

struct LoadCase
{
    const char* name;
    std::wstring text;
    HRESULT result;
    DWORD fileVersion;
};

const LoadCase kLoadCases[] = {
    {"AsSaved", L"00000000000 ", S_OK, 0},
    {"ShortNumber", L"12 ", S_OK, 12},
    {"Negative", L"-5\t", S_OK, static_cast<DWORD>(-5)},
    {"EndsWithLineFeed", L"7\n", S_OK, 7},
    {"EndsWithNul", std::wstring(L"7\0", 2), S_OK, 7},
    {"SmallestInt", L"-2147483648 ", S_OK, 0x80000000u},
    {"LeadingZerosUpToTheLongestText", std::wstring(29, L'0') + L"12 ", S_OK, 12},
    {"NoEndWithinTheLongestText", std::wstring(30, L'0') + L"12 ", VFW_E_INVALID_FILE_FORMAT, 0},
    {"LetterAmongDigits", L"0000000001a ", VFW_E_INVALID_FILE_FORMAT, 0},
    {"EndsInsideTheText", L"123", VFW_E_INVALID_FILE_FORMAT, 0},
};

class CPersistStreamLoadTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(CPersistStreamLoadTest, ReadsTheVersionTextBeforeTheContent)
{
    const LoadCase& c = GetParam();
    CPersistedValue object;
    object.m_value = -1;
    // The failing cases get no content behind the text. After "123" the bytes of 4242 would be
    // read as further characters, and the text would not end the stream.
    std::vector<BYTE> bytes = c.result == S_OK ? WideBytes(c.text, 4242)
                                               : std::vector<BYTE>(reinterpret_cast<const BYTE*>(c.text.data()),
                                                                   reinterpret_cast<const BYTE*>(c.text.data() + c.text.size()));
    ComRef<IStream> stream = StreamWith(bytes);
    EXPECT_EQ(object.Load(stream.Get()), c.result);
    if (c.result == S_OK) {
        EXPECT_EQ(object.FileVersion(), c.fileVersion);
        EXPECT_EQ(object.m_value, 4242);
    } else {
        EXPECT_EQ(object.m_reads, 0);
        EXPECT_EQ(object.m_value, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CPersistStreamLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A version text that never ends: what comes before the first repeated character, and that character.
struct EndlessCase
{
    const char* name;
    std::wstring lead;
    wchar_t repeated;
};

const EndlessCase kEndlessCases[] = {
    {"Digits", L"", L'9'},
    {"SignThenZeros", L"-", L'0'},
    {"SavedDigitsThenMore", L"00000000000", L'7'},
};

class CPersistStreamEndlessTest : public ::testing::TestWithParam<EndlessCase>
{
};

TEST_P(CPersistStreamEndlessTest, StopsAtTheLongestTextAndKeepsWhatAnEarlierLoadRead)
{
    const EndlessCase& c = GetParam();
    CPersistedValue object;
    ASSERT_EQ(object.Load(StreamWith(WideBytes(L"7 ", 4242)).Get()), S_OK);
    TestSupport::CEndlessStream stream(c.lead, c.repeated);
    EXPECT_EQ(object.Load(&stream), VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(stream.BytesRead(), CPersistStream::kMaxVersionTextLength * sizeof(WCHAR));
    EXPECT_EQ(object.m_reads, 1);
    EXPECT_EQ(object.m_value, 4242);
    EXPECT_EQ(object.FileVersion(), 7u);
    EXPECT_EQ(stream.References(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CPersistStreamEndlessTest, ::testing::ValuesIn(kEndlessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CPersistStreamTest, DirtyFlagFollowsSave)
{
    CPersistedValue object;
    EXPECT_EQ(object.IsDirty(), S_FALSE);
    ComRef<IStream> stream = StreamWith({});
    // FALSE asks to leave the dirty flag uncleared, and it turns out set afterwards even though
    // the object was clean before.
    ASSERT_EQ(object.Save(stream.Get(), FALSE), S_OK);
    EXPECT_EQ(object.IsDirty(), S_OK);
    object.m_writeResult = E_ACCESSDENIED;
    EXPECT_EQ(object.Save(stream.Get(), TRUE), E_ACCESSDENIED);
    EXPECT_EQ(object.IsDirty(), S_OK);   // a failed save leaves the flag
    object.m_writeResult = S_OK;
    ASSERT_EQ(object.Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(object.IsDirty(), S_FALSE);
}

TEST(CPersistStreamTest, RefusesANullStream)
{
    CPersistedValue object;
    EXPECT_EQ(object.Load(nullptr), E_POINTER);
    EXPECT_EQ(object.Save(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(object.GetSizeMax(nullptr), E_POINTER);
    // The object was clean at the start, and the refused calls have not marked it dirty.
    EXPECT_EQ(object.IsDirty(), S_FALSE);
}

} // namespace
