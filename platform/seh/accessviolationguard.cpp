/*
 * Turns an access violation in guarded code into a return value. RunCatchingAccessViolation stores
 * a jump point in a frame on its own stack and makes it the head of a per-thread chain kept in a
 * TLS slot. On a fault the vectored handler reads that head and redirects the thread to
 * ResumeAtGuard, which jumps back into the guard. Each way out of a guarded run restores the outer
 * frame.
 */
#include "accessviolationguard.h"

#include <windows.h>

namespace Platform {

namespace {

struct GuardFrame
{
    void* jumpBuffer[5];
    GuardFrame* outer;
};

[[noreturn]] __attribute__((noinline)) void ResumeAtGuard(GuardFrame* frame)
{
    __builtin_longjmp(frame->jumpBuffer, 1);
}

class CGuardRegistration
{
public:
    CGuardRegistration() : m_tlsIndex(::TlsAlloc()), m_handler(::AddVectoredExceptionHandler(1, &Handle)) {}
    ~CGuardRegistration()
    {
        // The handler goes first because it reads the slot freed below.
        if (m_handler != nullptr)
            ::RemoveVectoredExceptionHandler(m_handler);
        if (m_tlsIndex != TLS_OUT_OF_INDEXES)
            ::TlsFree(m_tlsIndex);
    }

    bool IsReady() const { return m_tlsIndex != TLS_OUT_OF_INDEXES && m_handler != nullptr; }
    GuardFrame* Current() const { return static_cast<GuardFrame*>(::TlsGetValue(m_tlsIndex)); }
    void SetCurrent(GuardFrame* frame) const { ::TlsSetValue(m_tlsIndex, frame); }

    static CGuardRegistration& Instance()
    {
        static CGuardRegistration registration;
        return registration;
    }

private:
    // Runs inside the system's exception dispatch: no allocation, no locks. The faulting
    // context is sent on to ResumeAtGuard on a fresh, aligned piece of the abandoned stack.
    static LONG CALLBACK Handle(EXCEPTION_POINTERS* info)
    {
        if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
            return EXCEPTION_CONTINUE_SEARCH;
        GuardFrame* frame = Instance().Current();
        if (frame == nullptr)
            return EXCEPTION_CONTINUE_SEARCH;
        CONTEXT* context = info->ContextRecord;
        context->Rcx = reinterpret_cast<DWORD64>(frame);
        // Mimics the stack just after a call, 16-byte aligned less 8 bytes for a return address:
        // 0x1238 becomes 0x1028.
        context->Rsp = ((context->Rsp - 512) & ~static_cast<DWORD64>(15)) - 8;
        context->Rip = reinterpret_cast<DWORD64>(&ResumeAtGuard);
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    DWORD m_tlsIndex;
    PVOID m_handler;
};

} // namespace

bool RunCatchingAccessViolation(void (*body)(void* context), void* context)
{
    const CGuardRegistration& registration = CGuardRegistration::Instance();
    if (!registration.IsReady()) {
        body(context);
        return true;
    }
    GuardFrame frame;
    frame.outer = registration.Current();
    if (__builtin_setjmp(frame.jumpBuffer) != 0) {
        registration.SetCurrent(frame.outer);
        return false;
    }
    // Published only once the jump buffer is filled, so the handler cannot find a frame without a
    // jump point.
    registration.SetCurrent(&frame);
    try {
        body(context);
    } catch (...) {
        // Otherwise the slot would still point at this frame after unwinding has destroyed it.
        registration.SetCurrent(frame.outer);
        throw;
    }
    registration.SetCurrent(frame.outer);
    return true;
}

} // namespace Platform
