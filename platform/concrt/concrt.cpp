/*
 * Implements a reader/writer lock with one mutex and one condition variable. Writers queue by
 * ticket, and a new reader stays out while a writer holds the lock or waits for it. The release
 * that frees the lock wakes all waiters, and these test their own conditions again.
 */
#include "concrt.h"

namespace Concurrency {

void reader_writer_lock::ThrowIfCallerWrites() const
{
    if (m_writerActive && m_writer == std::this_thread::get_id())
        throw improper_lock();
}

void reader_writer_lock::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // Checked before a ticket is taken: a throw after that would leave a number nobody serves and
    // stall later writers.
    ThrowIfCallerWrites();
    const std::uint64_t ticket = m_nextTicket++;
    ++m_waitingWriters;
    m_changed.wait(guard, [&] { return !m_writerActive && m_activeReaders == 0 && m_nowServing == ticket; });
    --m_waitingWriters;
    m_writerActive = true;
    m_writer = std::this_thread::get_id();
}

bool reader_writer_lock::try_lock()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (!IsFree())
        return false;
    // Uses up the ticket that unlock steps past. With both counters at 4, m_nextTicket goes to 5
    // now and m_nowServing follows at unlock.
    ++m_nextTicket;
    m_writerActive = true;
    m_writer = std::this_thread::get_id();
    return true;
}

void reader_writer_lock::lock_read()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    // A reader that holds the writer lock would wait for itself for ever.
    ThrowIfCallerWrites();
    m_changed.wait(guard, [&] { return !m_writerActive && m_waitingWriters == 0; });
    ++m_activeReaders;
}

bool reader_writer_lock::try_lock_read()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_writerActive || m_waitingWriters != 0)
        return false;
    ++m_activeReaders;
    return true;
}

void reader_writer_lock::unlock()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_writerActive) {
            m_writerActive = false;
            m_writer = std::thread::id();
            ++m_nowServing;
        } else if (m_activeReaders > 0) {
            if (--m_activeReaders != 0)
                return;
        } else {
            return;
        }
    }
    m_changed.notify_all();
}

} // namespace Concurrency
