#pragma once

// A stop that a user gives from another thread at any time (a scan's Stop): the work reads it
// between steps, and a step that waits on the forum ends the wait as soon as the stop comes,
// rather than when the forum answers or the client's time-out runs out.

#include "app/runtime.hpp"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace veskaro {

namespace stop_signal_detail {

// One wait, resumed once by whichever comes first: the work's end or the stop. Either may come
// before the waiter is armed.
class Wake {
public:
    // Suspends the caller until `fire`; at once when it already fired.
    [[nodiscard]] asio::awaitable<void> wait();
    void fire();

private:
    std::mutex m_mutex;
    std::move_only_function<void()> m_resume; // guarded by m_mutex
    bool m_fired = false;                     // guarded by m_mutex
};

template<typename T>
struct Race {
    Wake wake;
    std::mutex mutex;
    std::optional<T> result; // guarded by mutex
};

// The work's side of a race, as a named coroutine: g++ 12 destroys the captures of a lambda
// coroutine twice.
template<typename T>
asio::awaitable<void> finish_and_wake(std::shared_ptr<Race<T>> race, asio::awaitable<T> work)
{
    auto result = co_await std::move(work);
    {
        std::lock_guard lock(race->mutex);
        race->result = std::move(result);
    }
    race->wake.fire();
}

}

class StopSignal {
public:
    StopSignal() = default;
    StopSignal(StopSignal const&) = delete;
    StopSignal& operator=(StopSignal const&) = delete;

    // Sets the signal and ends every wait of `unless_stopped`.
    void raise();
    void clear() { m_raised.exchange(false); }
    [[nodiscard]] bool raised() const { return m_raised.load(); }

    // The work's result, or none when the signal was raised first (or already was). The work runs
    // as a task of its own, so that a stop leaves it to end unwatched and its result is dropped;
    // work that should not go on (a forum request) is the caller's to cancel on none. None too
    // when the runtime is stopping and starts nothing.
    template<typename T>
    [[nodiscard]] asio::awaitable<std::optional<T>> unless_stopped(Runtime& runtime, asio::awaitable<T> work);

private:
    using Wake = stop_signal_detail::Wake;

    // Registers the wake for the next raise; fires it at once when the signal is raised already.
    std::uint64_t watch(std::shared_ptr<Wake> wake);
    void unwatch(std::uint64_t id);

    std::atomic<bool> m_raised { false };
    std::mutex m_mutex;
    std::map<std::uint64_t, std::shared_ptr<Wake>> m_watched; // guarded by m_mutex
    std::uint64_t m_next_id = 0;                              // guarded by m_mutex
};

template<typename T>
asio::awaitable<std::optional<T>> StopSignal::unless_stopped(Runtime& runtime, asio::awaitable<T> work)
{
    if (raised())
        co_return std::nullopt;
    auto race = std::make_shared<stop_signal_detail::Race<T>>();
    auto wake = std::shared_ptr<Wake>(race, &race->wake);
    auto const id = watch(wake);
    if (!runtime.spawn_task(stop_signal_detail::finish_and_wake(race, std::move(work))))
        wake->fire();
    co_await wake->wait();
    unwatch(id);
    std::lock_guard lock(race->mutex);
    co_return std::move(race->result);
}

}
