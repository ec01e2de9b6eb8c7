/*
 * Serialises forum requests. take_turn awaits a first-come lock, reads the earliest allowed start,
 * sleeps until it, and returns a Turn. Ending that Turn records the end plus the gap and hands the
 * lock straight to the oldest waiter. m_mutex guards the locked flag, the waiters, the next start,
 * the closed flag and the sleep timer, and wake-ups are posted to each waiter's executor. close
 * cancels the current sleep and makes every later sleep finish at once.
 */
#include "core/f95/throttle.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>

namespace veskaro {

Throttle::Throttle(Clock::time_point first_start)
    : m_next_start(first_start)
{
}

Throttle::Turn::Turn(Throttle& throttle, Clock::duration gap)
    : m_throttle(&throttle)
    , m_gap(gap)
{
}

// The moved-from Turn loses its throttle, so only one of the pair unlocks.
Throttle::Turn::Turn(Turn&& other) noexcept
    : m_throttle(std::exchange(other.m_throttle, nullptr))
    , m_gap(other.m_gap)
{
}

Throttle::Turn::~Turn()
{
    // The gap counts from destruction time: with a 2 s gap, a turn ending at t=10 s lets the next
    // one start at t=12 s.
    if (m_throttle != nullptr)
        m_throttle->unlock(Clock::now() + m_gap);
}

void Throttle::Turn::pass_unused()
{
    // Clearing the pointer makes the destructor do nothing. The next start stays as it was, so the
    // next turn waits for the same instant this one did.
    if (auto* throttle = std::exchange(m_throttle, nullptr))
        throttle->unlock(std::nullopt);
}

asio::awaitable<void> Throttle::lock()
{
    {
        std::lock_guard guard(m_mutex);
        // When the lock is free, the caller takes it without suspending.
        if (!m_locked) {
            m_locked = true;
            co_return;
        }
    }
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
            // Keep the caller's executor busy while it waits here, outside its own queues, and
            // resume the caller on it.
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            auto wake = [handler = std::move(handler), executor = std::move(executor)]() mutable {
                // Posting, rather than calling, resumes the waiter on its own executor and not
                // inside the stack of whoever unlocked.
                asio::post(executor, std::move(handler));
            };
            std::unique_lock guard(m_mutex);
            if (!m_locked) {
                // Released between the first look and now.
                m_locked = true;
                guard.unlock();
                wake();
                return;
            }
            // Waiters queue at the back and are woken from the front.
            m_waiters.emplace_back(std::move(wake));
        },
        asio::use_awaitable);
}

void Throttle::unlock(std::optional<Clock::time_point> next_start)
{
    std::move_only_function<void()> wake;
    {
        std::lock_guard guard(m_mutex);
        if (next_start)
            m_next_start = *next_start;
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // The lock passes straight to the oldest waiter; nobody can slip in between.
        wake = std::move(m_waiters.front());
        m_waiters.pop_front();
    }
    // The wake runs outside the mutex; it only posts the handler.
    wake();
}

void Throttle::close()
{
    std::lock_guard guard(m_mutex);
    m_closed = true;
    // Cancelling completes the pending wait with an error that the wait handler ignores, so the
    // sleeper resumes at once.
    if (m_sleep)
        m_sleep->cancel();
}

asio::awaitable<void> Throttle::sleep_until(Clock::time_point start)
{
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this, start](auto handler) {
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            std::lock_guard guard(m_mutex);
            if (m_closed) {
                // Once closed, the sleep completes immediately through a post.
                asio::post(executor, std::move(handler));
                return;
            }
            // The timer runs on the caller's executor; only the lock holder ever sleeps here.
            m_sleep = std::make_shared<asio::steady_timer>(executor, start);
            m_sleep->async_wait([this, timer = m_sleep, handler = std::move(handler), executor](std::error_code) mutable {
                {
                    std::lock_guard guard(m_mutex);
                    // The timer is cleared only if it is still this one.
                    if (m_sleep == timer)
                        m_sleep.reset();
                }
                asio::post(executor, std::move(handler));
            });
        },
        asio::use_awaitable);
}

asio::awaitable<Throttle::Turn> Throttle::take_turn(Clock::duration gap)
{
    co_await lock();
    // The Turn exists before the sleep, so if the coroutine is destroyed while sleeping, the
    // Turn's destructor still passes the lock on.
    Turn turn(*this, gap);
    Clock::time_point start;
    {
        // The previous holder wrote it under the mutex, possibly on another thread.
        std::lock_guard guard(m_mutex);
        start = m_next_start;
    }
    // No sleep when the start instant has already passed.
    if (start > Clock::now())
        co_await sleep_until(start);
    co_return turn;
}

}
