// Whether an operation waits for a lock that another thread holds, seen without timing: the test
// thread holds the lock and watches the lock's contention count until the operation either starts to
// wait for it or comes back without it.
#pragma once

#include <streams.h>

#include <functional>
#include <string>

namespace TestSupport {

struct LockWait
{
    bool waited;      // the operation was waiting for the lock before it came back
    HRESULT result;   // what it returned once the lock was let go
};

// Runs operation on a thread of its own while this thread holds lock; once the operation waits (or has
// come back), runs whileHeld on this thread, still holding the lock, then lets it go. Bounded by a
// CWatchdog that names what.
LockWait WaitForTheLock(CCritSec* lock, const std::string& what, const std::function<HRESULT()>& operation,
                        const std::function<void()>& whileHeld = {});

} // namespace TestSupport
