#include "tests/transform filter/vdxresample/soak/soakwatchdog.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace Soak::Watchdog {
namespace {

// Written by the case loop, read by the watchdog and the filter: plain values, no locks, so that a
// report never waits for a lock a hung thread may hold.
std::atomic<const char*> g_target{""};
std::atomic<std::uint64_t> g_index{0};
std::atomic<std::uint64_t> g_seed{0};
std::atomic<ULONGLONG> g_deadline{0};   // GetTickCount64 value; 0 disarmed
std::atomic<unsigned> g_bound{0};
DWORD g_watchdogThread = 0;

void Write(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

void PrintCase(const char* what)
{
    char line[256];
    snprintf(line, sizeof(line), "%s target %s case %" PRIu64 " seed 0x%016" PRIx64 "\n", what, g_target.load(),
             g_index.load(), g_seed.load());
    Write(line);
}

// Module and offset of each frame, unwound with the tables of the modules.
void PrintStack(CONTEXT context)
{
    char line[512];
    for (int frame = 0; frame < 32 && context.Rip != 0; ++frame) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCSTR>(context.Rip), &module))
            GetModuleFileNameA(module, name, sizeof(name));
        const char* base = name;
        for (const char* p = name; *p != '\0'; ++p)
            if (*p == '\\' || *p == '/')
                base = p + 1;
        snprintf(line, sizeof(line), "    #%02d %s+0x%llx\n", frame, base,
                 static_cast<unsigned long long>(context.Rip - reinterpret_cast<DWORD64>(module)));
        Write(line);
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            if (context.Rsp == 0 || IsBadReadPtr(reinterpret_cast<void*>(context.Rsp), 8))
                break;
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisher,
                         nullptr);
    }
}

// Each thread is stopped only to take its registers: the walk runs with the thread going again,
// since a hung thread does not move and a suspended one could hold the loader lock the walk takes.
void PrintAllStacks()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == g_watchdogThread)
            continue;
        char line[64];
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
        if (thread == nullptr) {
            snprintf(line, sizeof(line), "  thread %lu: no access\n", entry.th32ThreadID);
            Write(line);
            continue;
        }
        CONTEXT context{};
        context.ContextFlags = CONTEXT_FULL;
        bool taken = false;
        if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
            taken = GetThreadContext(thread, &context) != FALSE;
            ResumeThread(thread);
        }
        CloseHandle(thread);
        snprintf(line, sizeof(line), taken ? "  thread %lu\n" : "  thread %lu: no registers\n", entry.th32ThreadID);
        Write(line);
        if (taken)
            PrintStack(context);
    }
    CloseHandle(snapshot);
}

DWORD WINAPI Watch(void*)
{
    for (;;) {
        Sleep(100);
        const ULONGLONG deadline = g_deadline.load();
        if (deadline == 0 || GetTickCount64() < deadline)
            continue;
        char line[96];
        snprintf(line, sizeof(line), "hang: the case ran longer than %u ms\n", g_bound.load());
        PrintCase("HANG");
        Write(line);
        PrintAllStacks();
        TerminateProcess(GetCurrentProcess(), 124);
    }
}

LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* info)
{
    char line[128];
    PrintCase("CRASH");
    snprintf(line, sizeof(line), "crash: exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
    Write(line);
    PrintStack(*info->ContextRecord);
    TerminateProcess(GetCurrentProcess(), 5);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void Start()
{
    SetUnhandledExceptionFilter(&OnUnhandled);
    CloseHandle(CreateThread(nullptr, 0, &Watch, nullptr, 0, &g_watchdogThread));
}

void Arm(const char* target, std::uint64_t index, std::uint64_t seed, unsigned milliseconds)
{
    g_deadline = 0;
    g_target = target;
    g_index = index;
    g_seed = seed;
    g_bound = milliseconds;
    g_deadline = GetTickCount64() + milliseconds;
}

void Disarm()
{
    g_deadline = 0;
}

void ReportHangNow(const char* what)
{
    Write(what);
    Write("\n");
    g_deadline = 1;
    for (;;)
        Sleep(INFINITE);
}

} // namespace Soak::Watchdog
