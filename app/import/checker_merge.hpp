#pragma once

// How one game of F95Checker's library enters the library: inserted whole when it is new, or
// filling only the gaps of a game the user already has, so nothing the user set is overwritten.

#include <core/f95checker/checker_library.hpp>
#include <core/store/database.hpp>
#include <core/store/game.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// What the fill writes into a game already in the library.
struct FillValues {
    std::optional<std::string> installed_version;
    std::optional<std::string> played_version;
    std::int64_t playtime_secs = 0;
    std::optional<std::int64_t> last_played;
    std::string notes;
    std::uint8_t rating = 0;
    std::vector<std::string> labels;
    bool muted = false;
    std::int64_t added_at = 0;

    bool operator==(FillValues const&) const = default;
};

// The stored values where the user has them, the imported ones in the gaps; labels are joined,
// the later time last played and the earlier time added win, and either side's mute mutes.
[[nodiscard]] FillValues fill_values(Game const& stored, CheckerGame const& imported);

// Inserts a new game with everything F95Checker knows of it; `now` is its added time when
// F95Checker has none. Its forum details count as never refreshed, so the next check fetches them.
[[nodiscard]] DbResult<void> insert_checker_game(Database& db, CheckerGame const& game, std::int64_t now);

// Writes the fill's values into the game's row; its forum details and sessions stay as they were.
[[nodiscard]] DbResult<void> fill_checker_game(Database& db, std::int64_t id, FillValues const& values);

}
