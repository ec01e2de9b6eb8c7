/*
 * Implements the library lock as one mutex guarding a held flag and a line of waiters. A thread
 * that finds the lock held queues a pointer to its own flag and sleeps on the condition variable;
 * a task queues a callback. release clears the flag only when nobody waits. Otherwise it pops the
 * front waiter and either sets that waiter's flag or calls its callback with a new LibraryHold, so
 * ownership passes straight on. guard turns a hold into a LibraryGuard unless the lock is marked
 * broken.
 */
#include "app/library_lock.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace veskaro {

// The moved-from hold forgets the library, so only one of the two releases it.
LibraryHold::LibraryHold(LibraryHold&& other) noexcept
    : m_library(std::exchange(other.m_library, nullptr))
{
}

void LibraryHold::release()
{
    if (auto* library = std::exchange(m_library, nullptr))
        library->release();
}

void Library::acquire()
{
    std::unique_lock lock(m_mutex);
    if (!m_held) {
        m_held = true;
        return;
    }
    // `handed` lives on this thread's stack. release pops the entry before setting the flag, so no
    // pointer to it stays queued once the wait ends.
    bool handed = false;
    m_waiters.push_back({ .handed = &handed });
    // notify_all wakes every waiting thread. Each checks only its own flag, so only the one that
    // was handed the lock goes on.
    m_handed.wait(lock, [&handed] { return handed; });
}

void Library::await_turn(Resume resume)
{
    std::unique_lock lock(m_mutex);
    // After the stop, a task answers at once without the lock, even when the lock is free.
    if (m_tasks_stopped) {
        lock.unlock();
        resume(std::nullopt);
        return;
    }
    if (m_held) {
        m_waiters.push_back({ .resume = std::move(resume) });
        return;
    }
    m_held = true;
    lock.unlock();
    // The callback runs only after the mutex is let go.
    resume(LibraryHold(*this));
}

void Library::release()
{
    Resume resume;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiters.empty()) {
            m_held = false;
            return;
        }
        // Handed over, never set free: nobody who came later can slip in ahead.
        auto next = std::move(m_waiters.front());
        m_waiters.pop_front();
        if (next.handed) {
            *next.handed = true;
            m_handed.notify_all();
            return;
        }
        resume = std::move(next.resume);
    }
    // m_held stays true throughout; the next task's callback runs outside the mutex.
    resume(LibraryHold(*this));
}

void Library::stop_task_waits()
{
    // Only task waiters are removed. Queued threads keep their place and are still handed the lock
    // in turn.
    std::vector<Resume> ended;
    {
        std::lock_guard lock(m_mutex);
        m_tasks_stopped = true;
        for (auto& waiter : m_waiters) {
            if (!waiter.handed)
                ended.push_back(std::move(waiter.resume));
        }
        std::erase_if(m_waiters, [](Waiter const& waiter) { return !waiter.handed; });
    }
    for (auto& resume : ended)
        resume(std::nullopt);
}

std::size_t Library::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_waiters.size();
}

void Library::mark_broken()
{
    std::lock_guard lock(m_mutex);
    m_broken = true;
}

std::expected<LibraryGuard, std::string> Library::guard(LibraryHold hold)
{
    bool broken = false;
    {
        std::lock_guard lock(m_mutex);
        broken = m_broken;
    }
    // A broken lock is let go at once, as the hold ends here.
    if (broken)
        return std::unexpected(std::string(LIBRARY_BROKEN_TEXT));
    return LibraryGuard(std::move(hold));
}

LibraryGuard::LibraryGuard(LibraryHold hold)
    : m_hold(std::move(hold))
    , m_exceptions_at_entry(std::uncaught_exceptions())
{
}

LibraryGuard::~LibraryGuard()
{
    // Unwinding past a held lock means the operation stopped half way: no later holder may
    // trust the connection.
    if (m_hold.library() && std::uncaught_exceptions() > m_exceptions_at_entry)
        m_hold.library()->mark_broken();
}

std::expected<LibraryGuard, std::string> lock_library(Library& library)
{
    library.acquire();
    return library.guard(LibraryHold(library));
}

asio::awaitable<std::expected<LibraryGuard, std::string>> lock_library_in_task(Library& library)
{
    auto hold = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<LibraryHold>)>(
        [&library](auto handler) {
            // The task resumes on its own executor, which counts the wait as its work meanwhile. A
            // resumption that never runs (the runtime stopped first) lets the lock go with it.
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
            library.await_turn([waiting, executor](std::optional<LibraryHold> hold) {
                asio::post(executor, [waiting, hold = std::move(hold)]() mutable { std::move(*waiting)(std::move(hold)); });
            });
        },
        asio::use_awaitable);
    // None means stop_task_waits ran before the lock reached this task.
    if (!hold)
        co_return std::unexpected(std::string(LIBRARY_CLOSING_TEXT));
    co_return library.guard(std::move(*hold));
}

}
