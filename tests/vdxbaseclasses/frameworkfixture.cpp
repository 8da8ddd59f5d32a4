/*
 * Supplies filters, pins and a message window for tests that need real connections and window
 * messages. The pins offer one shared media type, and ConnectPins joins two of them with it. The
 * test pins and filter can be told to fail and record what they were asked, while the relay filter
 * just accepts any type and asks for a small buffer. The message window runs on a thread of its
 * own, which stores messages under a mutex until a test takes them.
 */
#include "tests/vdxbaseclasses/frameworkfixture.h"

namespace FrameworkTest {

// One count for the whole process, not one per filter; being atomic, it needs no lock.
std::atomic<int> g_pinsDestroyed{0};

namespace {

// {5C3E9A20-1D4B-4F7A-8E21-6B0C2D9F4A01}
const GUID MEDIATYPE_FrameworkTest = {0x5c3e9a20, 0x1d4b, 0x4f7a, {0x8e, 0x21, 0x6b, 0x0c, 0x2d, 0x9f, 0x4a, 0x01}};

// Position 0 is the only type. VFW_S_NO_MORE_ITEMS ends the enumeration but is a success code, so
// callers must compare with S_OK and not use SUCCEEDED.
HRESULT OfferTestType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    MakeTestType(pmt);
    return S_OK;
}

class CRelayInputPin final : public CBaseInputPin
{
public:
    CRelayInputPin(CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr)
        : CBaseInputPin(L"Relay input", pFilter, pLock, phr, L"In")
    {
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override { return OfferTestType(iPosition, pmt); }
};

class CRelayOutputPin final : public CBaseOutputPin
{
public:
    CRelayOutputPin(CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr)
        : CBaseOutputPin(L"Relay output", pFilter, pLock, phr, L"Out")
    {
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override { return OfferTestType(iPosition, pmt); }
    // Ignores the downstream request and asks for one buffer of 64 bytes.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES request = {1, 64, 1, 0};
        ALLOCATOR_PROPERTIES actual = {};
        return pAlloc->SetProperties(&request, &actual);
    }
};

} // namespace

void MakeTestType(CMediaType* pmt)
{
    // Overwrites the fields without freeing a format block, so pmt must not own one.
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_FrameworkTest);
    pmt->SetSubtype(&MEDIATYPE_FrameworkTest);
    pmt->SetFormatType(&MEDIATYPE_FrameworkTest);
}

HRESULT CTestInputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    return OfferTestType(iPosition, pmt);
}

HRESULT CTestOutputPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    return OfferTestType(iPosition, pmt);
}

HRESULT CTestOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    // The call and the untouched request are recorded before a forced failure, so tests can check
    // them in both cases. Otherwise at least 2 buffers are requested: 1 buffer of 0 bytes with
    // m_leastBufferBytes at 64 becomes 2 of 64.
    ++m_decideCalls;
    m_seenRequest = *pRequest;
    if (FAILED(m_decideResult))
        return m_decideResult;
    ALLOCATOR_PROPERTIES request = {std::max(2L, pRequest->cBuffers), std::max(m_leastBufferBytes, pRequest->cbBuffer),
                                    pRequest->cbAlign, pRequest->cbPrefix};
    ALLOCATOR_PROPERTIES actual = {};
    return pAlloc->SetProperties(&request, &actual);
}

CTestFilter::CTestFilter() : CVorlBaseFilter(L"Framework test filter", nullptr, GUID_NULL)
{
}

HRESULT CTestFilter::CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlInputPin** ppPin)
{
    // A forced failure returns before *ppPin is written. Later, a failure from the pin's
    // constructor comes back in hr with *ppPin already set.
    if (FAILED(m_createResult))
        return m_createResult;
    HRESULT hr = S_OK;
    *ppPin = new CTestInputPin(pObjectName, this, &m_csFilter, &hr, bstrPinName);
    return hr;
}

HRESULT CTestFilter::CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int, CVorlOutputPin** ppPin)
{
    if (FAILED(m_createResult))
        return m_createResult;
    HRESULT hr = S_OK;
    *ppPin = new CTestOutputPin(pObjectName, this, &m_csFilter, &hr, bstrPinName, FALSE);
    return hr;
}

void CTestFilter::GetPageClsids(ULONG count, CLSID* pClsids)
{
    // Stops at the shorter of the two lists; entries beyond m_pages keep their old contents.
    for (ULONG i = 0; i < count && i < m_pages.size(); ++i)
        pClsids[i] = m_pages[i];
}

CRelayFilter::CRelayFilter(bool hasInput, int outputs)
    : CBaseFilter(L"Relay filter", nullptr, &m_lock, GUID_NULL)
{
    HRESULT hr = S_OK;
    // The input pin goes in first, and Input and Output rely on that order.
    if (hasInput)
        m_pins.emplace_back(new CRelayInputPin(this, &m_lock, &hr));
    for (int i = 0; i < outputs; ++i)
        m_pins.emplace_back(new CRelayOutputPin(this, &m_lock, &hr));
}

CRelayFilter::~CRelayFilter() = default;

int CRelayFilter::GetPinCount()
{
    return static_cast<int>(m_pins.size());
}

CBasePin* CRelayFilter::GetPin(int n)
{
    return n >= 0 && n < GetPinCount() ? m_pins[static_cast<size_t>(n)].get() : nullptr;
}

IPin* CRelayFilter::Input()
{
    return m_pins.at(0).get();
}

// Outputs start at index 1 behind an input pin and at 0 without one. An index past the end throws,
// and the returned pointer carries no added reference.
IPin* CRelayFilter::Output(int i)
{
    PIN_DIRECTION dir;
    m_pins.at(0)->QueryDirection(&dir);
    return m_pins.at(static_cast<size_t>(i + (dir == PINDIR_INPUT ? 1 : 0))).get();
}

HRESULT ConnectPins(IPin* pOutput, IPin* pInput)
{
    CMediaType mt;
    MakeTestType(&mt);
    // The type has both a major and a format type, so it counts as complete and the pins try no
    // other.
    return pOutput->Connect(pInput, &mt);
}

// Run uses the mutex and the condition at once, so both must be declared before m_thread. The wait
// is for the thread id, because the window handle stays null if creation fails.
CMessageWindow::CMessageWindow() : m_thread(&CMessageWindow::Run, this)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_threadId != 0; });
}

CMessageWindow::~CMessageWindow()
{
    // A window can be destroyed only by its own thread, so the close is posted. Without a window,
    // WM_QUIT ends the loop directly; either way the join needs that loop to end.
    if (m_hWnd != nullptr)
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    else
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
}

std::vector<ReceivedMessage> CMessageWindow::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_messages, {});
}

LRESULT CALLBACK CMessageWindow::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CMessageWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // The pointer is still null during window creation, and those messages get default handling.
    if (self != nullptr && message >= WM_APP) {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_messages.push_back({message, wParam, lParam, GetCurrentThreadId()});
        return 0;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(hWnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

void CMessageWindow::Run()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &CMessageWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"FrameworkTestMessageWindow";
    RegisterClassW(&windowClass);   // a second window finds the class registered
    HWND hWnd = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    if (hWnd != nullptr)
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);   // the thread's queue exists before it is announced
    {
        // Both values are set under the lock, so the waiting constructor sees the handle together
        // with the id.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hWnd = hWnd;
        m_threadId = GetCurrentThreadId();
    }
    m_ready.notify_all();
    // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace FrameworkTest
