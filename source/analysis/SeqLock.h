#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

// Hands a small record from one writer thread to any number of reader threads
// without ever blocking the writer.
//
// A sequence counter is odd while a store is under way. A reader copies the
// record and keeps the copy only if the counter was even and unchanged around
// the copy; otherwise it copies again. The record lives in lock-free atomic
// words, so the copies are free of data races, and the writer's store is a
// handful of relaxed stores between two counter updates: no lock, no system
// call, no allocation, whatever a reader is doing.
//
// One writer only. Readers retry only while a store overlaps their copy, which
// for a record stored once per audio block is rare and short.
template <typename Record> class SeqLock
{
    static_assert (std::is_trivially_copyable_v<Record>);

    using Word = std::uint32_t;
    static constexpr std::size_t numWords = (sizeof (Record) + sizeof (Word) - 1) / sizeof (Word);
    static_assert (std::atomic<Word>::is_always_lock_free);
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

public:
    SeqLock() noexcept : SeqLock (Record {}) {}

    explicit SeqLock (const Record& initial) noexcept { writeWords (initial); }

    // Writer thread only.
    void store (const Record& record) noexcept
    {
        const auto sequence = counter.load (std::memory_order_relaxed);
        counter.store (sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        writeWords (record);
        counter.store (sequence + 2, std::memory_order_release);
    }

    // Any thread. Returns a record exactly as one store left it.
    Record load() const noexcept
    {
        std::array<Word, numWords> copy;

        for (int attempt = 0;; ++attempt)
        {
            const auto before = counter.load (std::memory_order_acquire);

            if ((before & 1) == 0)
            {
                for (std::size_t i = 0; i < numWords; ++i)
                    copy[i] = words[i].load (std::memory_order_relaxed);

                std::atomic_thread_fence (std::memory_order_acquire);

                if (counter.load (std::memory_order_relaxed) == before)
                    break;
            }

            if (attempt > 64)
                std::this_thread::yield();
        }

        Record record;
        std::memcpy (static_cast<void*> (&record), copy.data(), sizeof (Record));
        return record;
    }

private:
    void writeWords (const Record& record) noexcept
    {
        std::array<Word, numWords> raw {};
        std::memcpy (raw.data(), &record, sizeof (Record));

        for (std::size_t i = 0; i < numWords; ++i)
            words[i].store (raw[i], std::memory_order_relaxed);
    }

    std::atomic<std::uint64_t> counter { 0 };
    std::array<std::atomic<Word>, numWords> words {};
};
