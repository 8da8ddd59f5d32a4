#include "tests/support/lockwait.h"

#include "tests/support/watchdog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace TestSupport {
namespace {

constexpr auto kWatchdogLimit = std::chrono::seconds(60);

// The contention count of the lock's critical section, its one member: a thread that starts to wait
// for a held section changes it, and nothing else does while the holder only holds it.
LONG ContentionCount(CCritSec* lock)
{
    static_assert(std::is_standard_layout_v<CCritSec> && sizeof(CCritSec) == sizeof(CRITICAL_SECTION),
                  "the lock is its critical section");
    return *static_cast<volatile LONG*>(&reinterpret_cast<CRITICAL_SECTION*>(lock)->LockCount);
}

} // namespace

LockWait WaitForTheLock(CCritSec* lock, const std::string& what, const std::function<HRESULT()>& operation,
                        const std::function<void()>& whileHeld)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    HRESULT result = E_PENDING;

    lock->Lock();
    const LONG heldAlone = ContentionCount(lock);
    std::thread caller([&] {
        const HRESULT hr = operation();
        std::lock_guard<std::mutex> guard(mutex);
        result = hr;
        done = true;
        changed.notify_all();
    });
    bool returnedWhileHeld = false;
    {
        CWatchdog watchdog(kWatchdogLimit, what);
        // The count changes without a notification, so it is asked again every millisecond.
        std::unique_lock<std::mutex> guard(mutex);
        while (!done && ContentionCount(lock) == heldAlone)
            changed.wait_for(guard, std::chrono::milliseconds(1));
        returnedWhileHeld = done;
        guard.unlock();
        if (whileHeld)
            whileHeld();
        lock->Unlock();
        guard.lock();
        changed.wait(guard, [&] { return done; });
    }
    caller.join();
    return LockWait{ !returnedWhileHeld, result };
}

} // namespace TestSupport
