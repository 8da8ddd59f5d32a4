// What the catch ladders do: the conversion of any caught exception, and the out-of-memory
// records and memory reserve prepared at load time.
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/loadtimeorder.h"

#include <comdef.h>

#include <atomic>
#include <mutex>

namespace Vorlane {
namespace Exception {

namespace {

// A block of memory held from load time on and given up on the first bad_alloc, so that the
// report of that failure has room to run.
class CMemoryReserve
{
public:
    explicit CMemoryReserve(std::size_t size) : m_block(::operator new(size, std::nothrow)) {}
    ~CMemoryReserve() { Release(); }
    CMemoryReserve(const CMemoryReserve&) = delete;
    CMemoryReserve& operator=(const CMemoryReserve&) = delete;

    void Release() noexcept
    {
        ::operator delete(m_block, std::nothrow);
        m_block = nullptr;
    }
    bool IsHeld() const noexcept { return m_block != nullptr; }

private:
    void* m_block;
};

// Storage for the exception hook that is never destroyed, so that the records, which are
// destroyed after it at unload, still find it. It is used only once it has been built.
union HookStorage
{
    HookStorage() {}
    ~HookStorage() {}
    std::function<void(CVorlException&)> hook;
};

HookStorage g_hookStorage;

std::atomic<bool> g_hookBuilt{false};

struct CHookInitializer
{
    CHookInitializer()
    {
        new (&g_hookStorage.hook) std::function<void(CVorlException&)>([](CVorlException&) {});
        g_hookBuilt.store(true, std::memory_order_release);
    }
};

} // namespace

// Load-time objects of this file, built in this order and destroyed in the reverse order.
const CVorlException OutOfMemoryErrorRecords[] VORL_LOAD_TIME_ORDER(kLoadOrderExceptionRecords) = {
    CVorlException(L"Out of memory - bad_alloc"),
    CVorlException(L"Out of memory - CMemoryException"),
    CVorlException(L"Out of memory - AtlException"),
    CVorlException(L"Out of memory - Boost"),
    CVorlException(L"Out of memory"),
};
CMemoryReserve MemoryReserve VORL_LOAD_TIME_ORDER(kLoadOrderExceptionRecords)(1000000);
std::mutex MemoryReserveLock VORL_LOAD_TIME_ORDER(kLoadOrderExceptionRecords);
std::function<void(CVorlException&)>& ExceptionHook = g_hookStorage.hook;
namespace {
const CHookInitializer hookInitializer VORL_LOAD_TIME_ORDER(kLoadOrderExceptionRecords);
} // namespace

void CallExceptionHook(CVorlException& exception)
{
    if (g_hookBuilt.load(std::memory_order_acquire) && ExceptionHook)
        ExceptionHook(exception);
}

const CVorlException& GetOutOfMemoryException(int kind)
{
    {
        const std::lock_guard<std::mutex> lock(MemoryReserveLock);
        if (kind == BadAlloc && MemoryReserve.IsHeld())
            MemoryReserve.Release();
    }
    switch (kind) {
    case MemoryException:
        return OutOfMemoryErrorRecords[1];
    case AtlException:
        return OutOfMemoryErrorRecords[2];
    case BadAlloc:
        return OutOfMemoryErrorRecords[0];
    case Boost:
        return OutOfMemoryErrorRecords[3];
    default:
        return OutOfMemoryErrorRecords[4];
    }
}

CVorlException TranslateCurrentException(const wchar_t* location)
{
    CVorlException converted(static_cast<HRESULT>(0));
    try {
        throw;
    } catch (CVorlException& exception) {
        return exception;
    } catch (long code) {
        return CVorlException(static_cast<HRESULT>(code));
    } catch (_com_error& error) {
        return CVorlException(error);
    } catch (const wchar_t* message) {
        converted = CVorlException(message);
    } catch (int stringId) {
        converted = CVorlException(stringId);
    } catch (boost::system::system_error& error) {
        converted = CVorlException(error);
    } catch (std::exception& exception) {
        converted = CVorlException(exception);
    } catch (ATL::CAtlException& exception) {
        converted = CVorlException(exception.m_hr);
    } catch (CException* mfcException) {
        converted = CVorlException(mfcException);
    } catch (...) {
        // No code of the product line throws anything else; it is reported as the library's
        // own failure so that the caller still learns where it happened.
        converted = CVorlException(L"Unknown exception caught.");
    }
    if (!converted.HasSource() && converted.GetSource().empty())
        converted.SetSource(location);
    return converted;
}

namespace {

HRESULT ReportWithoutThrowing(CVorlException& exception) noexcept
{
    try {
        return exception.ReportToCOM(true);
    } catch (...) {
        // The report itself failed (no COM on this thread, or the error object could not be
        // made): the caller still gets the failure's code.
        return exception.GetHResult();
    }
}

} // namespace

HRESULT ReportOutOfMemory(int kind) noexcept
{
    try {
        CVorlException exception(GetOutOfMemoryException(kind));
        return ReportWithoutThrowing(exception);
    } catch (...) {
        return E_VORL_FAIL;
    }
}

HRESULT ReportCurrentException(const char* function, const char* file, int line) noexcept
{
    try {
        CVorlException exception = TranslateCurrentException(FormatSourceLocation(function, file, line));
        return ReportWithoutThrowing(exception);
    } catch (CVorlException& newer) {
        // Converting the caught exception failed: the newer failure is reported instead.
        return ReportWithoutThrowing(newer);
    } catch (std::bad_alloc&) {
        return ReportOutOfMemory(BadAlloc);
    } catch (...) {
        return E_VORL_FAIL;
    }
}

void DropOutOfMemory(int kind) noexcept
{
    try {
        const CVorlException dropped(GetOutOfMemoryException(kind));
    } catch (...) {
    }
}

void DropCurrentException(const char* function, const char* file, int line) noexcept
{
    try {
        const CVorlException dropped = TranslateCurrentException(FormatSourceLocation(function, file, line));
    } catch (...) {
    }
}

} // namespace Exception
} // namespace Vorlane
