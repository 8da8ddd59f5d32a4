#include "tests/support/watchdog.h"

#include <windows.h>

#include <cstdio>

namespace TestSupport {

CWatchdog::CWatchdog(std::chrono::seconds limit, std::string what)
    : m_thread([this, limit, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_changed.wait_for(lock, limit, [this] { return m_done; })) {
              std::printf("[  FAILED  ] %s did not finish within %lld s: a hang\n", what.c_str(),
                          static_cast<long long>(limit.count()));
              std::fflush(stdout);
              TerminateProcess(GetCurrentProcess(), 3);
          }
      })
{
}

CWatchdog::~CWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

} // namespace TestSupport
