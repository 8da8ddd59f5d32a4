// The soak program's last word on a case that never ends or that crashes: a watchdog thread that,
// when a case outlives its bound, prints the case's seed and the stacks of the process's threads and
// ends the process with status 124; and an unhandled-exception filter that prints the case and the
// faulting stack and ends it with status 5 (under Wine some crashes would otherwise exit with 0).
#pragma once

#include <cstdint>

namespace Soak::Watchdog {

// Starts the thread and installs the filter; once per process.
void Start();
// The running case and its bound; a new Arm replaces the previous one.
void Arm(const char* target, std::uint64_t index, std::uint64_t seed, unsigned milliseconds);
void Disarm();
// For a bounded wait that ran out: the watchdog reports the hang now, with this thread's stack among
// the others, and ends the process. Does not return.
[[noreturn]] void ReportHangNow(const char* what);

} // namespace Soak::Watchdog
