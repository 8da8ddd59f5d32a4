// An input sample of a test's own that states its data length, buffer size and pointer as the test
// chooses, whatever its buffer really holds: the upstream filter that the framework allocator keeps
// from sending such samples. Its buffer ends where a page that cannot be read begins, so that a read
// past the buffer stops the program at that read.
#pragma once

#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tools/common/diagnostics/vorlexception.h"

#include <streams.h>

#include <climits>

namespace ResampleTest {

class CHostileSample final : public IMediaSample
{
public:
    enum class Pointer { Valid, Null, Fails };
    // What GetPointer gives when it fails.
    static constexpr HRESULT kPointerFailure = VFW_E_BUFFER_NOTSET;

    // Passes the properties of framework (a sample of the framework allocator, one reference taken
    // over) on as its own; the data buffer holds bytes bytes (at most a page), copied from data.
    CHostileSample(IMediaSample* framework, const void* data, long bytes);
    ~CHostileSample();
    CHostileSample(const CHostileSample&) = delete;
    CHostileSample& operator=(const CHostileSample&) = delete;

    // What the sample states: GetSize, GetActualDataLength and GetPointer.
    void State(long size, long length, Pointer pointer);

    // The framework's property interfaces come from the framework sample; IMediaSample2 is not
    // answered, so that a pin reads the stated values through IMediaSample.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    // Counted, never deleted: the test owns the object.
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(long) GetSize() override { return m_size; }
    STDMETHODIMP_(long) GetActualDataLength() override { return m_length; }
    STDMETHODIMP SetActualDataLength(long) override { return E_NOTIMPL; }

    STDMETHODIMP GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) override;

private:
    IMediaSample* m_framework;
    BYTE* m_pages;     // one readable page, then one that cannot be read
    BYTE* m_buffer;    // the end of the readable page
    long m_size;
    long m_length;
    Pointer m_pointer = Pointer::Valid;
    LONG m_references = 1;
};

// One way that a sample of the source's buffer size (kInputBufferBytes) states its size, length or
// pointer against the rules, and the code that its refusal gives.
struct HostileState
{
    const char* name;
    long size;
    long length;
    CHostileSample::Pointer pointer;
    HRESULT expected;
};

inline constexpr HostileState kHostileStates[] = {
    {"LengthTwoBytesBeyondTheBuffer", kInputBufferBytes, kInputBufferBytes + 2, CHostileSample::Pointer::Valid,
     VFW_E_BUFFER_OVERFLOW},
    {"LengthTwiceTheBuffer", kInputBufferBytes, 2 * kInputBufferBytes, CHostileSample::Pointer::Valid,
     VFW_E_BUFFER_OVERFLOW},
    {"LengthOfAMebibyte", kInputBufferBytes, 1 << 20, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"LengthOfTheLargestLong", kInputBufferBytes, LONG_MAX, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"LengthNegative", kInputBufferBytes, -1, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"LengthOfTheSmallestLong", kInputBufferBytes, LONG_MIN, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"SizeZero", 0, kInputBufferBytes, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"SizeNegative", -1, kInputBufferBytes, CHostileSample::Pointer::Valid, VFW_E_BUFFER_OVERFLOW},
    {"PointerNull", kInputBufferBytes, kInputBufferBytes, CHostileSample::Pointer::Null, E_VORL_ASSERTION},
    {"PointerFails", kInputBufferBytes, kInputBufferBytes, CHostileSample::Pointer::Fails,
     CHostileSample::kPointerFailure},
};

} // namespace ResampleTest
