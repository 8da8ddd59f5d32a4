// Stand-in for the compiler's structured-exception guard (__try/__except), which GCC lacks:
// runs a piece of code and reports whether it was stopped by a memory-access fault.
#pragma once

namespace Platform {

// Runs body(context). Returns true when it ran to its end, false when an access violation
// (EXCEPTION_ACCESS_VIOLATION) on this thread stopped it; execution then resumes here and
// what the body left on its stack is abandoned, so the body must keep no objects with
// destructors of its own at a point that may fault. Other exceptions, C++ ones included,
// pass through. Guards may nest and run on several threads at once. The guard sees an access
// violation before any handler of the code it runs, so the body must not rely on structured
// exception handling of its own, nor hold locks at a point that may fault.
bool RunCatchingAccessViolation(void (*body)(void* context), void* context);

} // namespace Platform
