#pragma once

// Carrying saves into a game's new folder: the in-game save files of a backup (the one a folder
// change has just taken, else the newest that has any) are copied into the folder the game now
// has, when that folder holds no in-game saves yet.
// Nothing that is already there is ever replaced. Saves outside the game's folder (system
// folders, the registry) stay where they are and are not touched.

#include "core/saves/save_location.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

struct CarriedSaves {
    std::uint64_t files = 0;                 // at least 1
    std::optional<std::string> from_version; // the version recorded with the backup carried
    bool operator==(CarriedSaves const&) const = default;
};

// Copies the saves and answers what was carried; none when nothing was (no in-game location, a
// location that already holds saves, no backup with in-game files, every file already there) or
// when a folder or file could not be made, in which case the files copied before stay. With
// `only_from`, that backup alone may be carried: an older one may hold saves the user has since
// deleted. A location's files go to the same engine's location in the layout the folder has now
// (in_game_target); those that have none there stay in the vault, and with `left_behind` their
// in-game folders, as the backup recorded them, are added to it.
[[nodiscard]] std::optional<CarriedSaves> carry_saves_from_vault(SaveContext const& context,
    std::filesystem::path const& vault, std::int64_t game_id, std::optional<std::string> const& only_from = std::nullopt,
    std::vector<std::filesystem::path>* left_behind = nullptr);

}
