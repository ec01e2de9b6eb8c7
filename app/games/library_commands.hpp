#pragma once

// The commands with which the page reads the library and changes what the user has, and a few
// about the application itself. Each takes the library lock for its own operations only and
// releases it before the change is announced.

#include "app/app.hpp"

#include <platform/platform.hpp>
#include <veskaro/product.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veskaro {

using platform::CommandResult;

// The program's version text.
inline constexpr char const* APP_VERSION = product::VERSION;

// The forum's web address that thread links open; fixed, whatever address the client talks to.
inline constexpr char const* FORUM_WEB_BASE = "https://f95zone.to";

// Every game's card in title order, each with its running flag.
[[nodiscard]] CommandResult library(App& app);

// {"running": whether an update check runs, "lastChecked": unix seconds or null}.
[[nodiscard]] CommandResult check_state(App& app);

// Stores the given version, or else the latest, as installed.
[[nodiscard]] CommandResult mark_installed(App& app, std::int64_t id, std::optional<std::string> const& version);

// Stores the installed version (or else the latest) as both installed and played.
[[nodiscard]] CommandResult mark_played(App& app, std::int64_t id);

[[nodiscard]] CommandResult mark_not_installed(App& app, std::int64_t id);

// Ratings above 5 are stored as 5; 0 clears the rating.
[[nodiscard]] CommandResult set_rating(App& app, std::int64_t id, std::uint8_t rating);

// Stores the notes without white space at either end.
[[nodiscard]] CommandResult set_notes(App& app, std::int64_t id, std::string const& notes);

// Removes the game and its cached cover, when that file lies inside the covers folder.
[[nodiscard]] CommandResult remove_game(App& app, std::int64_t id);

// Opens the game's forum thread in the browser; any id is opened.
[[nodiscard]] CommandResult open_thread(App& app, std::int64_t id);

// {"version", "dataDir", "homeDir", "releaseHost": the host name of the release feed}.
[[nodiscard]] CommandResult app_info(App& app);

[[nodiscard]] CommandResult open_data_folder(App& app);

// Ends the program with exit code 0, as the tray's Quit does: the program's end stops what runs.
[[nodiscard]] CommandResult quit(App& app);

// A stored time in unix seconds: an optional sign and decimal digits only, within range; none
// for anything else.
[[nodiscard]] std::optional<std::int64_t> parse_unix_secs(std::string_view text);

// The time of the last successful update check ("last_check"), or none.
[[nodiscard]] std::optional<std::int64_t> last_check_time(App& app);
[[nodiscard]] asio::awaitable<std::optional<std::int64_t>> last_check_time_in_task(App& app);

// The thread's address on the forum.
[[nodiscard]] std::string thread_url(std::int64_t id);

}
