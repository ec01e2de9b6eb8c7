/*
 * Turns timed checks of a running game into a session length. watch_game_exit builds one ExitWatch
 * from the start time, then loops: it sleeps one interval, then asks the watch about the child and
 * about any process run from the game's folder, and stops when the watch answers seconds.
 * wait_for_game_exit supplies a steady_timer sleep.
 */
#include "core/play/game_exit.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace veskaro {

std::optional<std::int64_t> ExitWatch::check(Clock::time_point now, bool child_running, std::function<bool()> const& others_running)
{
    // Anything of the game running, even again during the confirming interval, keeps the session.
    if (child_running || others_running()) {
        // Clearing the end restarts confirmation, so a game that came back needs two empty checks
        // again.
        m_end.reset();
        return std::nullopt;
    }
    // The first empty check only records its time as the end; the next empty check confirms it.
    if (!m_end) {
        m_end = now;
        return std::nullopt;
    }
    // Measured to the first empty check, not to now: with the start at 0 s and empty checks at 60
    // s and 64 s, the answer is 60.
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(*m_end - m_start).count();
    return seconds > 0 ? seconds : 0;
}

asio::awaitable<std::optional<std::int64_t>> watch_game_exit(std::unique_ptr<ChildProcess> child, std::filesystem::path game_dir,
    PlayConfig config, CheckSleep sleep, ProcessSource& processes)
{
    ExitWatch watch(ExitWatch::Clock::now());
    auto const folder_key = game_folder_key(game_dir);
    auto const own_pid = processes.own_pid();
    auto const others_running = [&] { return any_runs_from_folder(processes.list(), folder_key, own_pid); };

    while (true) {
        bool const waited = co_await sleep(config.check_interval);
        // A wait cut short ends the watch without a length.
        if (!waited)
            co_return std::nullopt;
        if (auto const seconds = watch.check(ExitWatch::Clock::now(), !child->has_ended(), others_running))
            co_return *seconds;
    }
}

asio::awaitable<std::int64_t> wait_for_game_exit(std::unique_ptr<ChildProcess> child, std::filesystem::path game_dir,
    PlayConfig config, ProcessSource& processes)
{
    auto const timer_sleep = [](std::chrono::milliseconds interval) -> asio::awaitable<bool> {
        asio::steady_timer timer(co_await asio::this_coro::executor, interval);
        co_await timer.async_wait(asio::use_awaitable);
        co_return true;
    };
    auto const seconds = co_await watch_game_exit(std::move(child), std::move(game_dir), config, timer_sleep, processes);
    // timer_sleep never answers false, so seconds holds a value here.
    co_return *seconds;
}

}
