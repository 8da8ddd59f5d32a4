// A first-in, first-out ring of fixed capacity: the samples the resampler has produced and not yet delivered.
#pragma once

#include "tools/common/diagnostics/vorlcheck.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The ring checks neither fullness nor emptiness on Write and Read: its user never reads more than
// GetCount() values and never lets the count exceed GetCapacity().
template <typename T>
class CWriteReadRingBuffer
{
public:
    // Gives the ring n slots, all set to value, and empties it.
    void SetSize(size_t n, T value)
    {
        VORL_CHECK_AT_LINE(n > 0, kSetSizeCheckLine);
        m_buffer.assign(n, value);
        m_writePos = m_buffer.data();
        m_readPos = m_buffer.data();
        m_count = 0;
    }

    void Write(T value)
    {
        if (m_writePos == End())
            m_writePos = m_buffer.data();
        *m_writePos++ = value;
        ++m_count;
    }

    T Read()
    {
        if (m_readPos == End())
            m_readPos = m_buffer.data();
        --m_count;
        return *m_readPos++;
    }

    // Write and Read for a run of values, in the same order, wrapping where the storage ends.
    template <typename TSource>
    void WriteConverted(const TSource* values, size_t n)
    {
        while (n > 0) {
            if (m_writePos == End())
                m_writePos = m_buffer.data();
            const size_t run = std::min(n, static_cast<size_t>(End() - m_writePos));
            for (size_t i = 0; i < run; ++i)
                m_writePos[i] = static_cast<T>(values[i]);
            m_writePos += run;
            m_count += run;
            values += run;
            n -= run;
        }
    }

    void ReadInto(T* values, size_t n)
    {
        while (n > 0) {
            if (m_readPos == End())
                m_readPos = m_buffer.data();
            const size_t run = std::min(n, static_cast<size_t>(End() - m_readPos));
            std::copy(m_readPos, m_readPos + run, values);
            m_readPos += run;
            m_count -= run;
            values += run;
            n -= run;
        }
    }

    // The n slots that the next n writes fill when they lie in one run, else nullptr; whoever fills them
    // in place makes them part of the ring with CommitWritten(n), as n Writes would.
    T* ContiguousSlots(size_t n) noexcept
    {
        T* const start = m_writePos == End() ? m_buffer.data() : m_writePos;
        return static_cast<size_t>(End() - start) >= n ? start : nullptr;
    }

    void CommitWritten(size_t n) noexcept
    {
        if (m_writePos == End())
            m_writePos = m_buffer.data();
        m_writePos += n;
        m_count += n;
    }

    size_t GetCount() const noexcept { return m_count; }
    size_t GetCapacity() const noexcept { return m_buffer.size(); }

private:
    // The line the size check reports, fixed for the error reports of the product line.
    static constexpr int kSetSizeCheckLine = 35;

    T* End() noexcept { return m_buffer.data() + m_buffer.size(); }

    std::vector<T> m_buffer;
    T* m_writePos = nullptr;
    T* m_readPos = nullptr;
    size_t m_count = 0;
};
