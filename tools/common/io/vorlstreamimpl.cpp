#include "tools/common/io/vorlstreamimpl.h"

#include "tools/common/diagnostics/vorlexception.h"

#include <boost/numeric/conversion/cast.hpp>

namespace Vorlane {
namespace IO {
namespace Detail {

namespace {

// How one direction reports its failures: the public function's name and the lines and texts
// that the product line's error reports name.
struct TransferReport
{
    const char* function;
    int nullStreamLine;
    int nullBufferLine;
    int failedLine;
    int shortLine;
    const wchar_t* shortCondition;
};

[[noreturn]] void NullPointer(const TransferReport& report, const wchar_t* pointerText, int line)
{
    Exception::AssertionFailed(VORL_POINTER_NULL_TEMPLATE, report.function, __FILE__, line, pointerText, nullptr,
                               L"", L"", L"");
}

// Moves the whole block or throws; transfer(buffer, count, &moved) is the stream's Read or Write.
template <class Buffer, class Transfer>
void TransferWhole(IStream* stream, Buffer* buffer, size_t size, const TransferReport& report, Transfer transfer)
{
    if (stream == nullptr)
        NullPointer(report, L"stream", report.nullStreamLine);
    if (buffer == nullptr)
        NullPointer(report, L"buffer", report.nullBufferLine);
    const ULONG requested = boost::numeric_cast<ULONG>(size);
    // A stream that reports success without setting the count has moved nothing.
    ULONG moved = 0;
    const HRESULT hr = transfer(buffer, requested, &moved);
    if (FAILED(hr))
        Exception::ThrowFromCode(hr, report.function, __FILE__, report.failedLine);
    // A stream that ends early (S_FALSE with a smaller count) fails the block too.
    if (moved != requested)
        Exception::AssertionFailed(VORL_CONDITION_FALSE_TEMPLATE, report.function, __FILE__, report.shortLine,
                                   report.shortCondition, nullptr, L"", L"", L"");
}

} // namespace

void ReadStreamBuffer(IStream* stream, void* buffer, size_t size)
{
    // Lines: null stream, null buffer, failed Read, short count.
    static const TransferReport report = {VORL_FUNCTION_NAME, 15, 19, 23, 24, L"sizeRead == sizeToRead"};
    TransferWhole(stream, buffer, size, report,
                  [stream](void* data, ULONG count, ULONG* moved) { return stream->Read(data, count, moved); });
}

void WriteStreamBuffer(IStream* stream, const void* buffer, size_t size)
{
    // Lines: null stream, null buffer, failed Write, short count.
    static const TransferReport report = {VORL_FUNCTION_NAME, 33, 37, 41, 42, L"sizeWritten == sizeWrite"};
    TransferWhole(stream, buffer, size, report, [stream](const void* data, ULONG count, ULONG* moved) {
        return stream->Write(data, count, moved);
    });
}

} // namespace Detail
} // namespace IO
} // namespace Vorlane
