#include "tools/common/system/module.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/loadtimeorder.h"
#include "tools/common/system/pathfunctions.h"
#include "tools/common/text/vorltext.h"

#include <tlhelp32.h>

#include <utility>

namespace {

// Lines that the product line's error reports name for these failures.
constexpr int SnapshotNullLine = 116;
constexpr int SnapshotInvalidLine = 119;
constexpr int FirstModuleLine = 125;
constexpr int ResourceOnlyHandleLine = 165;
constexpr int ModuleFileNameLine = 175;

constexpr HRESULT ModuleNotFound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

// Closes a snapshot handle on every way out.
class CSnapshotHandle
{
public:
    explicit CSnapshotHandle(HANDLE handle) noexcept : m_handle(handle) {}
    ~CSnapshotHandle()
    {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    CSnapshotHandle(const CSnapshotHandle&) = delete;
    CSnapshotHandle& operator=(const CSnapshotHandle&) = delete;

    HANDLE Get() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};

std::vector<HMODULE> GetCurrentModuleHandles()
{
    HANDLE snapshot;
    DWORD snapshotError;
    // The snapshot fails with ERROR_BAD_LENGTH while the process's module list changes: try again.
    do {
        snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, ::GetCurrentProcessId());
        snapshotError = ::GetLastError();
    } while (snapshot == INVALID_HANDLE_VALUE && snapshotError == ERROR_BAD_LENGTH);
    if (snapshot == nullptr)
        VORL_THROW_CODE_AT_LINE(Vorlane::Exception::GetLastErrorSticky(), SnapshotNullLine);

    const CSnapshotHandle holder(snapshot);
    ::SetLastError(snapshotError);
    if (holder.Get() == INVALID_HANDLE_VALUE)
        VORL_THROW_CODE_AT_LINE(Vorlane::Exception::GetLastErrorSticky(), SnapshotInvalidLine);

    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    if (!::Module32FirstW(holder.Get(), &entry))
        VORL_THROW_CODE_AT_LINE(Vorlane::Exception::GetLastErrorSticky(), FirstModuleLine);

    std::vector<HMODULE> modules;
    do {
        modules.push_back(entry.hModule);
    } while (::Module32NextW(holder.Get(), &entry));
    return modules;
}

// The process-wide list and its lock, built on first use and kept until the component unloads.
// An empty list means that none has been taken.
class CModuleListCache
{
public:
    CModuleListCache() { ::InitializeCriticalSection(&m_lock); }
    ~CModuleListCache() { ::DeleteCriticalSection(&m_lock); }
    CModuleListCache(const CModuleListCache&) = delete;
    CModuleListCache& operator=(const CModuleListCache&) = delete;

    // Copies are made under the lock; callers never hold it.
    std::vector<HMODULE> Copy()
    {
        const CLock lock(m_lock);
        return m_modules;
    }
    std::vector<HMODULE> Replace(std::vector<HMODULE> modules)
    {
        const CLock lock(m_lock);
        m_modules = std::move(modules);
        return m_modules;
    }

private:
    class CLock
    {
    public:
        explicit CLock(CRITICAL_SECTION& section) noexcept : m_section(section) { ::EnterCriticalSection(&m_section); }
        ~CLock() { ::LeaveCriticalSection(&m_section); }
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        CRITICAL_SECTION& m_section;
    };

    CRITICAL_SECTION m_lock;
    std::vector<HMODULE> m_modules;
};

CModuleListCache& GetModuleListCache()
{
    static CModuleListCache cache;
    return cache;
}

// Handles of modules mapped as data files or image resources carry one of the two lowest bits.
bool IsResourceOnly(HMODULE hModule)
{
    return (reinterpret_cast<ULONG_PTR>(hModule) & 3) != 0;
}

} // namespace

namespace Vorlane {
namespace Module {

std::vector<HMODULE> GetCachedModuleHandles(bool refresh)
{
    CModuleListCache& cache = GetModuleListCache();
    if (!refresh) {
        std::vector<HMODULE> cached = cache.Copy();
        if (!cached.empty())
            return cached;
    }
    // The snapshot is taken without the lock: two refreshing threads each take one, the later one stays.
    return cache.Replace(GetCurrentModuleHandles());
}

CStringW GetModuleFilename(HMODULE hModule)
{
    VORL_CHECK_AT_LINE(!IsResourceOnly(hModule), ResourceOnlyHandleLine);

    CStringW fileName;
    const DWORD length = ::GetModuleFileNameW(hModule, fileName.GetBuffer(MAX_PATH), MAX_PATH - 1);
    // Read before anything else can touch the thread's last error.
    const DWORD error = length == 0 ? Exception::GetLastErrorSticky() : 0;
    fileName.ReleaseBuffer();
    if (length != 0)
        return fileName;

    const CStringW location = Exception::FormatSourceLocation(VORL_FUNCTION_NAME, __FILE__, ModuleFileNameLine);
    CVorlException failure(static_cast<HRESULT>(error));
    failure.SetSource(location).FormatArgument(Text::ToHexString(reinterpret_cast<UINT_PTR>(hModule)));
    // A module unloaded since its handle was taken simply has no name any more.
    if (failure.GetHResult() == 0 || failure.GetHResult() == ModuleNotFound)
        return CStringW();
    failure.Throw();
}

std::vector<CStringW> GetCompactModuleNames(const std::vector<HMODULE>& modules)
{
    std::vector<CStringW> names;
    names.reserve(modules.size());
    for (const HMODULE module : modules)
        names.push_back(Path::CompactPath(GetModuleFilename(module)));
    return names;
}

ModuleListPrimer::ModuleListPrimer()
{
    try {
        GetCachedModuleHandles(false);
    }
    VORL_CATCH_AND_IGNORE
}

} // namespace Module
} // namespace Vorlane

namespace {

// After the string-resource primer and before the language activation.
const Vorlane::Module::ModuleListPrimer s_moduleListPrimer VORL_LOAD_TIME_ORDER(kLoadOrderModuleListPrimer);

} // namespace
