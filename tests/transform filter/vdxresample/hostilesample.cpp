/*
 * Answers size, length and pointer queries from values that State can change, while times, flags
 * and media type pass straight through to the wrapped framework sample. The constructor places the
 * data against a no-access page, and State alters only the answers, never that memory. The
 * reference count controls no lifetime, so users must be finished with the sample before its
 * destructor frees the pages and releases the framework sample.
 */
#include "tests/transform filter/vdxresample/hostilesample.h"

#include "include/vdxinterfaces.h"

#include <cstring>

namespace ResampleTest {
namespace {

constexpr SIZE_T kPage = 4096;

} // namespace

CHostileSample::CHostileSample(IMediaSample* framework, const void* data, long bytes)
    : m_framework(framework), m_size(bytes), m_length(bytes)
{
    m_pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // VirtualProtect fails without a place to store the old protection, even though it is not used
    // here.
    DWORD previous = 0;
    VirtualProtect(m_pages + kPage, kPage, PAGE_NOACCESS, &previous);
    // With 64 bytes the buffer starts at offset 4032 and ends at 4095, so reading its byte 64
    // already faults.
    m_buffer = m_pages + kPage - bytes;
    std::memcpy(m_buffer, data, static_cast<size_t>(bytes));
}

CHostileSample::~CHostileSample()
{
    // MEM_RELEASE needs the base address of the allocation and a size of 0, hence m_pages and not
    // m_buffer.
    VirtualFree(m_pages, 0, MEM_RELEASE);
    m_framework->Release();
}

void CHostileSample::State(long size, long length, Pointer pointer)
{
    m_size = size;
    m_length = length;
    m_pointer = pointer;
}

STDMETHODIMP CHostileSample::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
        *ppv = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    // The reference handed out here counts on the framework sample, so m_references stays
    // unchanged.
    if (riid == IID_IVDxMediaSample || riid == IID_IVDxMediaSampleProp)
        return m_framework->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CHostileSample::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) CHostileSample::Release()
{
    return static_cast<ULONG>(InterlockedDecrement(&m_references));
}

STDMETHODIMP CHostileSample::GetPointer(BYTE** ppBuffer)
{
    switch (m_pointer) {
    case Pointer::Valid: *ppBuffer = m_buffer; return S_OK;
    case Pointer::Null: *ppBuffer = nullptr; return S_OK;
    // Leaves *ppBuffer untouched, unlike Null, which succeeds with a null pointer.
    case Pointer::Fails: break;
    }
    return kPointerFailure;
}

STDMETHODIMP CHostileSample::GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd)
{
    return m_framework->GetTime(pStart, pEnd);
}

STDMETHODIMP CHostileSample::SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd)
{
    return m_framework->SetTime(pStart, pEnd);
}

STDMETHODIMP CHostileSample::IsSyncPoint() { return m_framework->IsSyncPoint(); }
STDMETHODIMP CHostileSample::SetSyncPoint(BOOL b) { return m_framework->SetSyncPoint(b); }
STDMETHODIMP CHostileSample::IsPreroll() { return m_framework->IsPreroll(); }
STDMETHODIMP CHostileSample::SetPreroll(BOOL b) { return m_framework->SetPreroll(b); }
STDMETHODIMP CHostileSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) { return m_framework->GetMediaType(ppMediaType); }
STDMETHODIMP CHostileSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) { return m_framework->SetMediaType(pMediaType); }
STDMETHODIMP CHostileSample::IsDiscontinuity() { return m_framework->IsDiscontinuity(); }
STDMETHODIMP CHostileSample::SetDiscontinuity(BOOL b) { return m_framework->SetDiscontinuity(b); }

STDMETHODIMP CHostileSample::GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd)
{
    return m_framework->GetMediaTime(pStart, pEnd);
}

STDMETHODIMP CHostileSample::SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd)
{
    return m_framework->SetMediaTime(pStart, pEnd);
}

} // namespace ResampleTest
