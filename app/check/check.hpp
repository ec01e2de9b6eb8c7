#pragma once

// The update check: the forum's version checker asked for every game of the library, the
// answers stored, the details of changed games refreshed, missing covers fetched, and the page,
// the tray and the system's notifications told. `run_check_loop` is its schedule.

#include "app/app.hpp"

#include <core/store/game.hpp>
#include <core/store/store.hpp>

#include <platform/platform.hpp>

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskaro {

// A "last_check" at most this many seconds old at start skips the first check.
inline constexpr std::int64_t RECENT_CHECK_LIMIT = 3599;

struct CheckSchedule {
    std::chrono::steady_clock::duration first_delay = std::chrono::seconds(4);
    std::chrono::steady_clock::duration interval = std::chrono::hours(6);
    // The wall clock in unix seconds, against which "last_check" is read.
    std::function<std::int64_t()> now = now_unix_secs;
};

// One update check. Returns at once, doing nothing, when another check runs.
[[nodiscard]] asio::awaitable<void> run_check(App& app);

// The schedule: the first check after the first delay unless the last good one is recent, then
// one check per interval, until the program ends.
[[nodiscard]] asio::awaitable<void> run_check_loop(App& app, CheckSchedule schedule);

// Starts `run_check` as a task of its own and returns at once (the page, the tray, an import).
void start_check(App& app);

// The `check_now` command: starts a check and answers null without waiting for it.
[[nodiscard]] platform::CommandResult check_now(App& app);

// Whether a check that ended at `last` is recent at `now`; a time in the future counts as recent.
[[nodiscard]] bool is_recent_check(std::optional<std::int64_t> last, std::int64_t now);

// The ids of the games, in the order given, that have a cover address that did not fail before
// and no cached cover file.
[[nodiscard]] std::vector<std::int64_t> games_needing_cover(std::span<Game const> games, AppState& state);

// Appends to the work list every cover id that the changed ids (ascending) do not hold.
void append_cover_only_ids(std::vector<std::int64_t>& work, std::span<std::int64_t const> changed, std::span<std::int64_t const> cover_ids);

// The notification for the texts of a check's updates ("{title} {version}"); none for none.
struct UpdatesNotice {
    std::string title;
    std::string body;
};
[[nodiscard]] std::optional<UpdatesNotice> updates_notice(std::span<std::string const> updates);

// The payload of "check:done".
[[nodiscard]] nlohmann::ordered_json check_done_json(std::span<std::string const> updates, std::optional<std::string> const& error, std::int64_t checked_at);

}
