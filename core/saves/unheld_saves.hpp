#pragma once

// What a backup leaves out of a game's folder. Before a folder goes to the trash, every save file
// it holds must be in a backup, also those in a save folder the game no longer reads.

#include "core/saves/backup.hpp"
#include "core/saves/save_location.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace veskaro {

// The files in the game's folder inside one of its in-game save locations, or for RPG Maker MV and
// MZ inside either layout's save folder ("save" and "www/save"), that `backup` (stored in the
// game's vault folder; none for no backup) doesn't hold.
[[nodiscard]] std::uint64_t count_unheld_in_game_saves(SaveContext const& context, std::filesystem::path const& vault,
    std::int64_t game_id, std::optional<Backup> const& backup);

}
