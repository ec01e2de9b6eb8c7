#include "app/stop_signal.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <vector>

namespace veskaro {

namespace stop_signal_detail {

// Implements the one-shot Wake that a coroutine waits on, and the StopSignal that fires every
// watched Wake when raised. unless_stopped pairs them so that a wait ends at the work's end or at
// the stop, whichever fires first.
asio::awaitable<void> Wake::wait()
{
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
            // The waiter resumes on its own executor, which counts the wait as its work meanwhile.
            auto executor = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            auto resume = [handler = std::move(handler), executor = std::move(executor)]() mutable {
                asio::post(executor, std::move(handler));
            };
            std::unique_lock lock(m_mutex);
            // Under the mutex, a fire that came first has set m_fired, so the waiter resumes at
            // once; otherwise the resume is stored for fire.
            if (!m_fired) {
                m_resume = std::move(resume);
                return;
            }
            lock.unlock();
            resume();
        },
        asio::use_awaitable);
}

void Wake::fire()
{
    std::move_only_function<void()> resume;
    {
        std::lock_guard lock(m_mutex);
        // A second fire does nothing, so the work's end and the stop together resume the waiter
        // only once.
        if (m_fired)
            return;
        m_fired = true;
        resume = std::move(m_resume);
    }
    // The resume is empty when fire comes before wait. It runs outside the lock.
    if (resume)
        resume();
}

}

void StopSignal::raise()
{
    // The wakes are copied under the lock and fired after it is released. The copies keep each
    // Wake alive even if it is unwatched in between.
    std::vector<std::shared_ptr<Wake>> wakes;
    {
        std::lock_guard lock(m_mutex);
        m_raised.exchange(true);
        for (auto const& [id, wake] : m_watched)
            wakes.push_back(wake);
    }
    for (auto const& wake : wakes)
        wake->fire();
}

std::uint64_t StopSignal::watch(std::shared_ptr<Wake> wake)
{
    std::unique_lock lock(m_mutex);
    // Ids start at 1 and only grow, so unwatch removes only its own entry.
    auto const id = ++m_next_id;
    m_watched.emplace(id, wake);
    // A raise before this point found no wake to fire; one after it finds this one.
    if (m_raised.load()) {
        lock.unlock();
        wake->fire();
    }
    return id;
}

void StopSignal::unwatch(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_watched.erase(id);
}

}
