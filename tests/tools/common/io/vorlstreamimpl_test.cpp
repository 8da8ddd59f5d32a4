/*
 * Checks that ReadStreamBuffer and WriteStreamBuffer either move exactly the bytes asked for or
 * throw. A real OLE memory stream covers the round trip and reading past the end, while
 * CScriptedStream answers with chosen results and counts to reach the failure paths. The
 * Directions table runs the same failure tests for both functions and fixes where each check sits:
 * stream, buffer, result, then count. COM is initialised around each test because a failure can
 * also carry the thread's error object.
 */
#include "tools/common/io/vorlstreamimpl.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"

#include <boost/numeric/conversion/cast.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>

namespace {

using Vorlane::CVorlException;
using namespace Vorlane::IO::Detail;

// A stream of the test's own: every Read or Write answers with a chosen result and count.
class CScriptedStream final : public IStream
{
public:
    HRESULT result = S_OK;
    // When false, the caller's count variable is left untouched, as by a stream that reports
    // success without saying how much it moved.
    bool setsCount = true;
    ULONG countToReport = 0;
    // Reads and writes share this counter. Zero proves that a check stopped the transfer before it
    // reached the stream.
    int calls = 0;
    ULONG lastRequest = 0;
    // If set, each answer also leaves a COM error object with this description on the thread.
    const wchar_t* errorDescription = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The tests own this object as a local variable or fixture member, so the counts are fixed
    // numbers and Release never deletes anything.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE Read(void*, ULONG count, ULONG* moved) override { return Answer(count, moved); }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG count, ULONG* moved) override { return Answer(count, moved); }

    // This and the methods below it refuse to work; the transfers are expected to get by with Read
    // and Write.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    HRESULT Answer(ULONG count, ULONG* moved)
    {
        ++calls;
        lastRequest = count;
        if (setsCount)
            *moved = countToReport;
        // The error object is set just before the return, so it is in place when the caller sees
        // the result.
        if (errorDescription != nullptr)
            SetThreadErrorInfo(errorDescription);
        return result;
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return.
    static void SetThreadErrorInfo(const wchar_t* description)
    {
        ICreateErrorInfo* create = nullptr;
        ASSERT_EQ(::CreateErrorInfo(&create), S_OK);
        create->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo* info = nullptr;
        // SetErrorInfo takes an IErrorInfo, which the creating object provides through
        // QueryInterface with a reference of its own.
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        ::SetErrorInfo(0, info);
        // The thread keeps its own reference after SetErrorInfo, so both local references have to
        // be released.
        info->Release();
        create->Release();
    }
};

// The exception built from a failed stream call reads the thread's COM error object.
class StreamBuffer : public ::testing::Test
{
protected:
    // SUCCEEDED also accepts S_FALSE, which CoInitializeEx returns if COM is already initialised
    // on this thread.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    // Balances the call in SetUp; a result of S_FALSE has to be balanced too.
    void TearDown() override { ::CoUninitialize(); }
};

// The file is fixed, because the checks under test sit in the implementation file and not in this
// one.
CStringW Location(const wchar_t* function, int line)
{
    CStringW location;
    location.Format(L"Function: '%s()'   \nFile: 'tools/common/io/vorlstreamimpl.cpp'   \nLine: %d", function, line);
    return location;
}

TEST_F(StreamBuffer, RoundTripsFieldsThroughAnOleStreamAndStaysBehindThem)
{
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, so the final Release frees both.
    ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const std::int32_t factor = -7;
    const double attenuation = 80.25;
    WriteStreamBuffer(stream, &factor, sizeof(factor));
    WriteStreamBuffer(stream, &attenuation, sizeof(attenuation));

    ULARGE_INTEGER position = {};
    // Moving by zero bytes from the current position is the way to ask a stream where it stands.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position);
    // Four bytes for the integer and eight for the double, with no padding or length prefix in
    // between.
    EXPECT_EQ(position.QuadPart, 12u);

    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    std::int32_t factorRead = 0;
    double attenuationRead = 0.0;
    ReadStreamBuffer(stream, &factorRead, sizeof(factorRead));
    ReadStreamBuffer(stream, &attenuationRead, sizeof(attenuationRead));
    EXPECT_EQ(factorRead, factor);
    EXPECT_EQ(attenuationRead, attenuation);

    // Zero bytes: asked for and moved.
    ReadStreamBuffer(stream, &factorRead, 0);
    WriteStreamBuffer(stream, &factorRead, 0);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position);
    // The two transfers of zero bytes must leave the position at 12.
    EXPECT_EQ(position.QuadPart, 12u);
    stream->Release();
}

TEST_F(StreamBuffer, ReadingPastTheEndOfAnOleStreamFailsTheCountCheck)
{
    IStream* stream = nullptr;
    ASSERT_EQ(::CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const std::int32_t value = 1;
    // Stores only three bytes, so the read of eight below gets 3 and the comparison 3 == 8 fails.
    WriteStreamBuffer(stream, &value, 3);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    double read = 0.0;
    try {
        ReadStreamBuffer(stream, &read, sizeof(read));
        // Unlike FAIL, this does not return, so the stream is still released at the end.
        ADD_FAILURE() << "no exception";
    } catch (CVorlException& e) {
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        // The text quotes variable names from the implementation, so renaming them there changes
        // this expectation.
        EXPECT_EQ(e.GetDescription(), CStringW(L"This condition is false:\n\n   'sizeRead == sizeToRead'"));
    }
    stream->Release();
}

struct Direction
{
    const char* name;
    void (*transfer)(IStream* stream, void* buffer, size_t size);
    const wchar_t* function;
    // This and the next three members are positions in vorlstreamimpl.cpp. An edit that shifts the
    // checks there requires new numbers in the Directions table.
    int nullStreamLine;
    int nullBufferLine;
    int failedLine;
    int shortLine;
    const wchar_t* shortCondition;
};

struct ShortTransfer
{
    HRESULT result;
    bool setsCount;
    ULONG count;
};

// Google Test finds this overload by argument-dependent lookup; without it a failing case would
// show the bytes of the structure.
void PrintTo(const Direction& direction, std::ostream* out)
{
    *out << direction.name;
}

void PrintTo(const ShortTransfer& transfer, std::ostream* out)
{
    *out << "result " << transfer.result << (transfer.setsCount ? ", count " : ", count untouched ") << transfer.count;
}

// Writing accepts const data and reading does not, so these two wrappers give both functions the
// one signature that Direction::transfer can hold.
void Read(IStream* stream, void* buffer, size_t size) { ReadStreamBuffer(stream, buffer, size); }
void Write(IStream* stream, void* buffer, size_t size) { WriteStreamBuffer(stream, buffer, size); }

const Direction Directions[] = {
    {"Read", Read, L"Vorlane::IO::Detail::ReadStreamBuffer", 15, 19, 23, 24, L"sizeRead == sizeToRead"},
    {"Write", Write, L"Vorlane::IO::Detail::WriteStreamBuffer", 33, 37, 41, 42, L"sizeWritten == sizeWrite"},
};

// StreamBuffer already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StreamBufferDirection : public StreamBuffer, public ::testing::WithParamInterface<Direction>
{
protected:
    // Runs the transfer and returns what it threw.
    CVorlException Failure(IStream* stream, void* buffer, size_t size)
    {
        try {
            GetParam().transfer(stream, buffer, size);
        } catch (CVorlException& e) {
            return e;
        }
        ADD_FAILURE() << "no exception";
        // The function has to return something. The test is already marked as failed by then, so
        // the value does not matter.
        return CVorlException(L"");
    }

    CScriptedStream m_stream;
    char m_buffer[8] = {};
};

TEST_P(StreamBufferDirection, ChecksTheStreamBeforeTheBuffer)
{
    const Direction& d = GetParam();
    // Both pointers are null here, so the report naming 'stream' shows which check comes first.
    CVorlException nullStream = Failure(nullptr, nullptr, 4);
    EXPECT_EQ(nullStream.GetHResult(), E_VORL_ASSERTION);
    EXPECT_EQ(nullStream.GetDescription(), CStringW(L"This pointer is NULL:\n\n   'stream'"));
    EXPECT_EQ(CStringW(nullStream.GetSource().c_str()), Location(d.function, d.nullStreamLine));

    CVorlException nullBuffer = Failure(&m_stream, nullptr, 4);
    EXPECT_EQ(nullBuffer.GetDescription(), CStringW(L"This pointer is NULL:\n\n   'buffer'"));
    EXPECT_EQ(CStringW(nullBuffer.GetSource().c_str()), Location(d.function, d.nullBufferLine));
    // Neither attempt may reach the stream; the second one passed a valid stream but no buffer.
    EXPECT_EQ(m_stream.calls, 0);
}

TEST_P(StreamBufferDirection, AcceptsAZeroByteTransferThatSucceeds)
{
    m_stream.countToReport = 0;
    GetParam().transfer(&m_stream, m_buffer, 0);
    // A size of zero is not a shortcut: the stream is still called once, and 0 bytes moved equals
    // 0 asked for.
    EXPECT_EQ(m_stream.calls, 1);
    EXPECT_EQ(m_stream.lastRequest, 0u);
}

TEST_P(StreamBufferDirection, RejectsASizeBeyondULongBeforeCallingTheStream)
{
    // One more than the largest ULONG, 4294967296, which needs a 64-bit size_t. The conversion
    // throws Boost's own exception type, and the eight-byte buffer is never touched because the
    // stream is not called.
    const size_t tooLarge = static_cast<size_t>(0xFFFFFFFFu) + 1;
    EXPECT_THROW(GetParam().transfer(&m_stream, m_buffer, tooLarge), boost::numeric::positive_overflow);
    EXPECT_EQ(m_stream.calls, 0);
}

TEST_P(StreamBufferDirection, ReportsTheStreamsFailureCode)
{
    const Direction& d = GetParam();
    // The reported count stays 0 while 4 bytes are asked for, so the count check would fail as
    // well. Getting this code and location shows that the result is examined first.
    m_stream.result = STG_E_MEDIUMFULL;
    CVorlException e = Failure(&m_stream, m_buffer, 4);
    EXPECT_EQ(e.GetHResult(), STG_E_MEDIUMFULL);
    EXPECT_EQ(CStringW(e.GetSource().c_str()), Location(d.function, d.failedLine));
}

TEST_P(StreamBufferDirection, TakesOverTheErrorObjectThatTheStreamSet)
{
    m_stream.result = E_FAIL;
    m_stream.errorDescription = L"the medium went away";
    CVorlException e = Failure(&m_stream, m_buffer, 4);
    EXPECT_EQ(e.GetHResult(), E_FAIL);
    EXPECT_EQ(e.GetDescription(), CStringW(L"the medium went away"));
    IErrorInfo* left = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, and returns S_FALSE if
    // there is none.
    EXPECT_EQ(::GetErrorInfo(0, &left), S_FALSE) << "the error object stays with the exception";
    if (left != nullptr)
        left->Release();
}

class StreamBufferShortTransfer : public StreamBuffer,
                                  public ::testing::WithParamInterface<std::tuple<Direction, ShortTransfer>>
{
};

TEST_P(StreamBufferShortTransfer, FailsTheCountCheckWithTheAssertionCode)
{
    const Direction& d = std::get<0>(GetParam());
    const ShortTransfer& s = std::get<1>(GetParam());
    CScriptedStream stream;
    stream.result = s.result;
    // If the stream leaves the count alone, the value that the function itself started with
    // decides, and it must differ from the four bytes asked for.
    stream.setsCount = s.setsCount;
    stream.countToReport = s.count;
    char buffer[4] = {};
    try {
        d.transfer(&stream, buffer, sizeof(buffer));
        ADD_FAILURE() << "no exception";
    } catch (CVorlException& e) {
        // S_FALSE is a success code and passes the result check, so the mismatch is reported by
        // the count check with the assertion code. The same holds for 5 moved out of 4, since the
        // counts must be equal.
        EXPECT_EQ(e.GetHResult(), E_VORL_ASSERTION);
        EXPECT_EQ(e.GetDescription(), L"This condition is false:\n\n   '" + CStringW(d.shortCondition) + L"'");
        EXPECT_EQ(CStringW(e.GetSource().c_str()), Location(d.function, d.shortLine));
    }
    // After three of four bytes there is no second call to fetch the rest; a short transfer is
    // final.
    EXPECT_EQ(stream.calls, 1);
}

// Names the instances Read and Write instead of numbering them.
std::string DirectionName(const ::testing::TestParamInfo<Direction>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Both, StreamBufferDirection, ::testing::ValuesIn(Directions), DirectionName);

// Three of four bytes with S_OK or S_FALSE, too many bytes, and a success that leaves the count alone.
INSTANTIATE_TEST_SUITE_P(Cases, StreamBufferShortTransfer,
                         ::testing::Combine(::testing::ValuesIn(Directions),
                                            ::testing::Values(ShortTransfer{S_OK, true, 3},
                                                              ShortTransfer{S_FALSE, true, 3},
                                                              ShortTransfer{S_OK, true, 5},
                                                              ShortTransfer{S_OK, false, 0})));

} // namespace
