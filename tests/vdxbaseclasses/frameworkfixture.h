// Test fixtures for the framework's filter and pins: a framework filter with any number of pins, a
// filter that is no framework filter (a relay with one input and any number of outputs, or a source),
// and a message-only window whose own thread records the messages it is sent.
#pragma once

#include "include/vdxinterfaces.h"
#include "vdxbaseclasses/vorlbasefilter.h"
#include "vdxbaseclasses/vorlinputpin.h"
#include "vdxbaseclasses/vorloutputpin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace FrameworkTest {

// The stream type every fixture pin offers and takes.
void MakeTestType(CMediaType* pmt);

// Counts the framework test pins destroyed in the process.
extern std::atomic<int> g_pinsDestroyed;

class CTestInputPin : public CVorlInputPin
{
public:
    using CVorlInputPin::CVorlInputPin;
    ~CTestInputPin() override { ++g_pinsDestroyed; }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    ULONG References() { AddRef(); return Release(); }
    // For the tests of the streaming checks.
    void SetFlags(BOOL bFlushing, BOOL bRunTimeError) { m_bFlushing = bFlushing; m_bRunTimeError = bRunTimeError; }
    IUnknown* Attachment() const { return m_pAttachment; }
    IMemAllocator* Allocator() const { return m_pAllocator; }
};

class CTestOutputPin : public CVorlOutputPin
{
public:
    using CVorlOutputPin::CVorlOutputPin;
    ~CTestOutputPin() override { ++g_pinsDestroyed; }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // Requests at least two buffers of at least m_leastBufferBytes, more where the downstream pin asked
    // more; records what it was given.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    ULONG References() { AddRef(); return Release(); }
    IMemAllocator* Allocator() const { return m_pAllocator; }
    COutputQueue* Queue() const { return m_pOutputQueue; }
    IUnknown* Attachment() const { return m_pAttachment; }

    ALLOCATOR_PROPERTIES m_seenRequest = {};
    long m_leastBufferBytes = 64;
    int m_decideCalls = 0;
    HRESULT m_decideResult = S_OK;
};

// A framework filter whose pins are made by AddInputPin / AddOutputPin (the constructor adds none).
class CTestFilter : public CVorlBaseFilter
{
public:
    CTestFilter();
    DECLARE_IUNKNOWN

    int GetPinCount() override { return static_cast<int>(m_inputPins.size() + m_outputPins.size()); }
    HRESULT CreateInputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlInputPin** ppPin) override;
    HRESULT CreateOutputPin(LPCWSTR pObjectName, BSTR bstrPinName, int pinNumber, CVorlOutputPin** ppPin) override;
    ULONG GetPageCount() override { return static_cast<ULONG>(m_pages.size()); }
    void GetPageClsids(ULONG count, CLSID* pClsids) override;
    HRESULT CheckDisableInputsOnPause(BOOL*) override { return m_disableInputsOnPause ? S_OK : S_FALSE; }

    CTestInputPin* Input(int i) { return static_cast<CTestInputPin*>(GetInputPin(i)); }
    CTestOutputPin* Output(int i) { return static_cast<CTestOutputPin*>(GetOutputPin(i)); }
    int InputNumber() const { return m_inputPinNumber; }
    void SetState(FILTER_STATE state) { m_State = state; }
    using CVorlBaseFilter::m_connectionMessage;
    using CVorlBaseFilter::m_dataChangeMessage;

    HRESULT m_createResult = S_OK;    // a failure makes CreateInputPin / CreateOutputPin fail
    std::vector<CLSID> m_pages;
    bool m_disableInputsOnPause = false;
};

// A filter built on the platform alone: one input pin (none for a source) and any number of outputs.
class CRelayFilter : public CBaseFilter
{
public:
    CRelayFilter(bool hasInput, int outputs);
    ~CRelayFilter() override;
    DECLARE_IUNKNOWN
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    IPin* Input();
    IPin* Output(int i);

private:
    CCritSec m_lock;
    std::vector<std::unique_ptr<CBasePin>> m_pins;
};

// Made with one reference, released by the holder.
template <typename Filter>
struct Owned
{
    Filter* p;
    template <typename... Args>
    explicit Owned(Args... args) : p(new Filter(args...)) { static_cast<IBaseFilter*>(p)->AddRef(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { static_cast<IBaseFilter*>(p)->Release(); }
    Filter* operator->() const { return p; }
};

// Connects an output pin to an input pin with the test type; returns the result of Connect.
HRESULT ConnectPins(IPin* pOutput, IPin* pInput);

struct ReceivedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;   // the thread that handled it
};

// A message-only window on a thread of its own that pumps messages until the window goes.
class CMessageWindow
{
public:
    CMessageWindow();
    ~CMessageWindow();
    HWND Handle() const { return m_hWnd; }
    DWORD ThreadId() const { return m_threadId; }
    std::vector<ReceivedMessage> Take();

    static constexpr UINT kState = WM_APP + 1;
    static constexpr UINT kConnection = WM_APP + 2;
    static constexpr UINT kDataChange = WM_APP + 3;

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    HWND m_hWnd = nullptr;
    DWORD m_threadId = 0;
    std::vector<ReceivedMessage> m_messages;
    std::thread m_thread;
};

} // namespace FrameworkTest
