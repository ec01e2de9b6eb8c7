#pragma once

// The self-update: one check of the release feed that downloads a newer installer and keeps it
// waiting in memory, and the restart that installs it.

#include "app/app.hpp"

#include <core/update/error.hpp>

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

namespace veskaro {

inline constexpr char const* UPDATE_TOLD_KEY = "update_told";

inline constexpr char const* GAME_RUNNING_TEXT = "A game is running. Close it first, so its play time is saved.";
inline constexpr char const* UPDATE_UNAVAILABLE_TEXT = "The update isn't available right now.";
inline constexpr char const* NO_UPDATE_WAITING_TEXT = "There's no update waiting.";

// The sentence the user reads for a self-updater failure.
[[nodiscard]] std::string update_error_text(UpdateError const& error);

// One self-update check. Blocks for the feed request and the download, so it runs on the blocking
// pool (awaited by a task), never on a runtime thread, the main thread or the command worker.
// Returns at once, changing nothing, while another check runs. Answers the version it has just
// made ready, for `announce_update`; none otherwise.
[[nodiscard]] std::optional<std::string> check_app_update(App& app);

// Tells the user once per version that it is ready: the notice is left out while the user is
// looking at the window, but the version counts as told all the same.
[[nodiscard]] asio::awaitable<void> announce_update(App& app, std::string version);

// check_app_update awaited on the blocking pool, then the announcement of what it made ready.
[[nodiscard]] asio::awaitable<void> check_app_update_in_task(App& app);

// The look for a new program version that ends every update check and stands in for a recent one
// at start: check_app_update_in_task, unless automatic updates are off.
[[nodiscard]] asio::awaitable<void> look_for_app_update(App& app);

// Starts the waiting installer and ends the program with exit code 0; otherwise the refusal or
// failure text, and the update keeps waiting.
[[nodiscard]] std::expected<void, std::string> restart_to_update(App& app);

}
