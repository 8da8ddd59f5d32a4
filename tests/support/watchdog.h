// A bound on a part of a test that could hang: when the part has not ended within its limit, the
// test is reported as failed and the process ends, since threads that hang cannot be joined.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

// Bounds its own scope: a thread waits for the destructor; past the limit it prints a failure line
// that names what and ends the process with status 3.
class CWatchdog
{
public:
    CWatchdog(std::chrono::seconds limit, std::string what);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace TestSupport
