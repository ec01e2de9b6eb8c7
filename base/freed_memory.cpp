/*
 * Tunes glibc malloc and trims freed memory once large frees stop. QuietTrim::note sets a due time
 * under the mutex and wakes the thread. run sleeps until that time and starts the wait over
 * whenever a note moves it. Then it clears the time and calls the trim with the mutex released, so
 * a note never waits on a trim.
 */
#include "base/freed_memory.hpp"

#include <malloc.h>

namespace veskaro {

void keep_freed_memory_until_trimmed()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void give_back_freed_memory()
{
    malloc_trim(0);
}

QuietTrim::QuietTrim(std::chrono::milliseconds quiet, std::function<void()> trim)
    : m_quiet(quiet)
    , m_trim(std::move(trim))
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

void QuietTrim::note()
{
    {
        std::lock_guard const hold(m_mutex);
        m_due = std::chrono::steady_clock::now() + m_quiet;
    }
    m_changed.notify_one();
}

void QuietTrim::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (!m_due) {
            m_changed.wait(lock, stop, [this] { return m_due.has_value(); });
            continue;
        }
        auto const due = *m_due;
        // Wakes early when a note moves the time on; the loop then waits for the new time.
        if (m_changed.wait_until(lock, stop, due, [this, due] { return m_due != due; }))
            continue;
        if (stop.stop_requested())
            break;
        m_due.reset();
        lock.unlock();
        m_trim();
        lock.lock();
    }
}

}
