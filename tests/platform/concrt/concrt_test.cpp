/*
 * Pins down the behaviour of Concurrency::reader_writer_lock: shared reading, exclusive writing,
 * no recursion for a writer, and precedence of a waiting writer over new readers. The
 * single-threaded cases use the try functions, which report a conflict instead of blocking. The
 * others start threads and pass results back through atomics that are checked after the join or
 * while polling with a time limit.
 */
#include <concrt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Concurrency::reader_writer_lock;

// Waits until condition holds; false after a generous limit so that a fault fails instead of hanging.
template <typename Condition>
bool WaitFor(Condition condition)
{
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ReaderWriterLock, ReadersShareTheLockAndExcludeAWriter)
{
    reader_writer_lock lock;
    lock.lock_read();
    EXPECT_TRUE(lock.try_lock_read());
    EXPECT_FALSE(lock.try_lock());
    // One unlock for each of the two reads; the writer can enter only after both.
    lock.unlock();
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST(ReaderWriterLock, AWriterExcludesReadersAndWriters)
{
    reader_writer_lock lock;
    reader_writer_lock::scoped_lock writing(lock);
    // Starts true so that the test fails if the thread never stores a result.
    std::atomic<bool> otherGotIt{true};
    std::thread other([&] { otherGotIt = lock.try_lock_read() || lock.try_lock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}

TEST(ReaderWriterLock, IsNotRecursiveForTheWriter)
{
    reader_writer_lock lock;
    reader_writer_lock::scoped_lock writing(lock);
    EXPECT_THROW(lock.lock(), Concurrency::improper_lock);
}

TEST(ReaderWriterLock, AWaitingWriterGoesBeforeNewReaders)
{
    reader_writer_lock lock;
    lock.lock_read();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        reader_writer_lock::scoped_lock writing(lock);
        writerIn = true;
    });
    // Once the writer waits, a new reader is turned away although only readers hold the lock.
    EXPECT_TRUE(WaitFor([&] {
        if (!lock.try_lock_read())
            return true;
        // The probe's own read must be given back, or it would keep the writer out.
        lock.unlock();
        return false;
    }));
    EXPECT_FALSE(writerIn);
    // Gives up the first read, the last one held, which lets the writer in; joining before this
    // would never return.
    lock.unlock();
    writer.join();
    EXPECT_TRUE(writerIn);
    EXPECT_TRUE(lock.try_lock_read());
    lock.unlock();
}

TEST(ReaderWriterLock, WritersOnManyThreadsNeverOverlap)
{
    reader_writer_lock lock;
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if ((i + t) % 3 == 0) {
                    reader_writer_lock::scoped_lock_read reading(lock);
                    if (inside.load() != 0)
                        overlapped = true;
                } else {
                    reader_writer_lock::scoped_lock writing(lock);
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    // A plain int, so its total is right only if the lock keeps writers apart.
                    ++counter;
                    inside.fetch_sub(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    int writes = 0;
    // Repeats the threads' choice without them: of 16000 passes 5333 read, so 10667 writes are
    // expected, and a lost increment would make the counter smaller.
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 2000; ++i)
            writes += (i + t) % 3 != 0;
    EXPECT_EQ(writes, counter);
}

} // namespace
