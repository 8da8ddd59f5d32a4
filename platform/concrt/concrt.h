// Stand-in for the Concurrency Runtime's reader/writer lock, written from its documented behaviour:
// writer preference with writers served first in, first out; not recursive; lock() by the thread
// that already holds the writer lock throws improper_lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace Concurrency {

class improper_lock : public std::exception
{
public:
    improper_lock() noexcept : m_message("Lock was taken improperly.") {}
    explicit improper_lock(const char* message) noexcept : m_message(message) {}
    const char* what() const noexcept override { return m_message; }

private:
    const char* m_message;
};

class reader_writer_lock
{
public:
    reader_writer_lock() = default;
    reader_writer_lock(const reader_writer_lock&) = delete;
    reader_writer_lock& operator=(const reader_writer_lock&) = delete;

    // Waits until no reader or earlier writer holds the lock.
    void lock();
    bool try_lock();
    // Waits while a writer holds the lock or waits for it.
    void lock_read();
    bool try_lock_read();
    // Releases the writer lock when it is held, else one reader's share.
    void unlock();

    class scoped_lock
    {
    public:
        explicit scoped_lock(reader_writer_lock& lock) : m_lock(lock) { m_lock.lock(); }
        ~scoped_lock() { m_lock.unlock(); }
        scoped_lock(const scoped_lock&) = delete;
        scoped_lock& operator=(const scoped_lock&) = delete;

    private:
        reader_writer_lock& m_lock;
    };

    class scoped_lock_read
    {
    public:
        explicit scoped_lock_read(reader_writer_lock& lock) : m_lock(lock) { m_lock.lock_read(); }
        ~scoped_lock_read() { m_lock.unlock(); }
        scoped_lock_read(const scoped_lock_read&) = delete;
        scoped_lock_read& operator=(const scoped_lock_read&) = delete;

    private:
        reader_writer_lock& m_lock;
    };

private:
    void ThrowIfCallerWrites() const;
    bool IsFree() const { return !m_writerActive && m_activeReaders == 0 && m_waitingWriters == 0; }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_activeReaders = 0;
    int m_waitingWriters = 0;
    bool m_writerActive = false;
    std::thread::id m_writer;
    // Writers take tickets and are let in in ticket order.
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_nowServing = 0;
};

} // namespace Concurrency

namespace concurrency = Concurrency;
