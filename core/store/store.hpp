#pragma once

// The library store: one operation per SQL statement on the `games` and `meta` tables. Each
// operation prepares its statement anew, binds numbered parameters and commits on its own (no
// transaction). Callers hold the library lock; the store keeps no state of its own. UPDATE and
// DELETE operations on an id or key without a row change nothing and succeed.

#include "core/store/database.hpp"
#include "core/store/game.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The game of that thread id, or none when it is not in the library.
[[nodiscard]] DbResult<std::optional<Game>> get_game(Database& db, std::int64_t id);

// Every game, sorted by title without regard to the case of A to Z, games of the same title by id.
// One unreadable row fails all.
[[nodiscard]] DbResult<std::vector<Game>> list_games(Database& db);

// Calls `visit` with every game in the order of list_games, one row at a time, through the same
// single query. A row that cannot be read ends the walk with its failure; rows before it were visited.
[[nodiscard]] DbResult<void> for_each_game(Database& db, std::function<void(Game&&)> const& visit);

// Whether the library holds that thread id.
[[nodiscard]] DbResult<bool> game_exists(Database& db, std::int64_t id);

// Adds a new game, its added, details and check times all set to now; an existing id fails.
[[nodiscard]] DbResult<void> insert_game(Database& db, std::int64_t id, GameDetails const& details);

// Sets (or, with none, clears) the version the user has installed.
[[nodiscard]] DbResult<void> set_installed_version(Database& db, std::int64_t id, std::optional<std::string> const& version);

// Sets (or, with none, clears) the version the user last played.
[[nodiscard]] DbResult<void> set_played_version(Database& db, std::int64_t id, std::optional<std::string> const& version);

// Sets the rating, 0 for none; values above 5 are written as 5.
[[nodiscard]] DbResult<void> set_game_rating(Database& db, std::int64_t id, std::uint8_t rating);

// Sets the game's folder, file to start and engine found on disk, or clears all three.
[[nodiscard]] DbResult<void> set_game_location(Database& db, std::int64_t id, std::optional<GameLocation> const& location);

// Adds one session of that many seconds (negative counts as 0) and sets the time last played to now.
[[nodiscard]] DbResult<void> add_play_session(Database& db, std::int64_t id, std::int64_t seconds);

// Sets (or clears) the path of the cached cover file.
[[nodiscard]] DbResult<void> set_cover_file(Database& db, std::int64_t id, std::optional<std::string> const& path);

// Every thread id in the library, ascending (the update check's list).
[[nodiscard]] DbResult<std::vector<std::int64_t>> list_game_ids(Database& db);

// Stores the latest version the version checker answered and the time of the check.
[[nodiscard]] DbResult<void> set_latest_version(Database& db, std::int64_t id, std::string_view version, std::int64_t checked_at);

// Writes refreshed details with the cover file, setting the details and check times to `at`.
[[nodiscard]] DbResult<void> update_game_details(Database& db, std::int64_t id, GameDetails const& details,
    std::optional<std::string> const& cover_file, std::int64_t at);

// Sets the user's notes.
[[nodiscard]] DbResult<void> set_game_notes(Database& db, std::int64_t id, std::string_view notes);

// Removes the game from the library.
[[nodiscard]] DbResult<void> delete_game(Database& db, std::int64_t id);

// The setting's value, or none when the key has no row.
[[nodiscard]] DbResult<std::optional<std::string>> meta_get(Database& db, std::string_view key);

// Writes the setting, replacing any value it had.
[[nodiscard]] DbResult<void> meta_set(Database& db, std::string_view key, std::string_view value);

// Removes the setting; a missing key is no failure.
[[nodiscard]] DbResult<void> meta_delete(Database& db, std::string_view key);

// The labels as one compact JSON array of strings, as the `labels` column stores them.
[[nodiscard]] std::string labels_json(std::span<std::string const> labels);

// The system clock in whole unix seconds; 0 before 1970. The source of every stored time.
[[nodiscard]] std::int64_t now_unix_secs();

}
