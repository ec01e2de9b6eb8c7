#pragma once

// Waiting for a game to end. The started process may be only a launcher, so the game counts as
// running while anything runs from its folder; once nothing does, one more interval confirms it,
// and the session ends at the first check that found nothing.

#include "core/play/game_process.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace veskaro {

// The decision of each check, kept apart from the clock and the system so that session timelines
// can be replayed.
class ExitWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExitWatch(Clock::time_point start)
        : m_start(start)
    {
    }

    // One check at `now`. `others_running` is asked only once the started process has ended.
    // Answers the session's whole seconds, from the start to the first check that found nothing
    // of the game, once the following check confirms it.
    [[nodiscard]] std::optional<std::int64_t> check(Clock::time_point now, bool child_running,
        std::function<bool()> const& others_running);

private:
    Clock::time_point m_start;
    std::optional<Clock::time_point> m_end;
};

// Checks every `config.check_interval` on the runtime's timers, the first check one interval after
// the start, until nothing of the game runs, and completes with the session's seconds. There is
// no time-out: the wait lasts as long as anything runs from the game's folder.
[[nodiscard]] asio::awaitable<std::int64_t> wait_for_game_exit(std::unique_ptr<ChildProcess> child,
    std::filesystem::path game_dir, PlayConfig config, ProcessSource& processes = system_processes());

// One wait between checks; false when the waiting must end for good (the program ends).
using CheckSleep = std::function<asio::awaitable<bool>(std::chrono::milliseconds interval)>;

// As `wait_for_game_exit`, each wait taken by `sleep`; none when a wait was cut short.
[[nodiscard]] asio::awaitable<std::optional<std::int64_t>> watch_game_exit(std::unique_ptr<ChildProcess> child,
    std::filesystem::path game_dir, PlayConfig config, CheckSleep sleep, ProcessSource& processes = system_processes());

}
