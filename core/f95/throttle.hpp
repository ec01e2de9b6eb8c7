#pragma once

// The forum client's throttle: an asynchronous lock that serves its waiters in arrival order and
// holds the earliest instant at which the next request may start.

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace veskaro {

class Throttle {
public:
    using Clock = std::chrono::steady_clock;

    // The first turn may start at `first_start` (usually now, so it does not wait).
    explicit Throttle(Clock::time_point first_start);
    Throttle(Throttle const&) = delete;
    Throttle& operator=(Throttle const&) = delete;

    // One caller's turn. While it lives nobody else holds one; when it ends (however the caller's
    // work ended) the next turn may start no earlier than the end plus the gap.
    class [[nodiscard]] Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

        // Ends a turn that sent nothing: the next one may start when this one could have, without
        // a gap of its own.
        void pass_unused();

    private:
        friend class Throttle;
        Turn(Throttle& throttle, Clock::duration gap);

        Throttle* m_throttle;
        Clock::duration m_gap;
    };

    // Waits until every earlier caller's turn has ended, then sleeps until the instant the last
    // one left behind. Never busy-waits: waiting callers are suspended coroutines.
    [[nodiscard]] asio::awaitable<Turn> take_turn(Clock::duration gap);

    // Ends every wait for good as the program quits: the holder's sleep ends at once, and each
    // later turn starts without one, so a queue of callers drains at once.
    void close();

private:
    [[nodiscard]] asio::awaitable<void> lock();
    [[nodiscard]] asio::awaitable<void> sleep_until(Clock::time_point start);
    // Passes the lock on; `next_start`, when given, replaces the instant the next turn waits for.
    void unlock(std::optional<Clock::time_point> next_start);

    std::mutex m_mutex;
    bool m_locked = false;
    Clock::time_point m_next_start; // written by each turn as it ends
    std::deque<std::move_only_function<void()>> m_waiters;
    bool m_closed = false;
    // The holder's sleep, armed and cancelled under m_mutex.
    std::shared_ptr<asio::steady_timer> m_sleep;
};

}
