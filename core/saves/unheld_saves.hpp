#pragma once

// What the backups leave out of a game's folder. Before a folder goes to the trash, every save file
// it holds must be in a backup, also those in a save folder the game no longer reads and those
// written after the folder was left; else the user must have been told of it.

#include "core/saves/backup.hpp"
#include "core/saves/backup_plan.hpp"
#include "core/saves/save_location.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veskaro {

// A save file that a backup doesn't hold, with its size and last write when it was found.
struct UnheldSave {
    std::filesystem::path file;
    FileStamp stamp;
    bool operator==(UnheldSave const&) const = default;
};
using UnheldSaves = std::vector<UnheldSave>;

// The folders of the game's folder that may hold its saves: its in-game save locations and, for
// RPG Maker MV and MZ, either layout's save folder ("save" and "www/save") that isn't one of them.
[[nodiscard]] SaveContext in_game_save_folders(SaveContext const& context);

// The files in those folders that `backup` (stored in the game's vault folder; none for no backup)
// doesn't hold at their place, in path order.
[[nodiscard]] UnheldSaves saves_not_in_backup(SaveContext const& context, std::filesystem::path const& vault,
    std::int64_t game_id, std::optional<Backup> const& backup);

// The files in those folders whose bytes no backup of the game holds at their place, in path order.
[[nodiscard]] UnheldSaves saves_in_no_backup(SaveContext const& context, std::filesystem::path const& vault,
    std::int64_t game_id);

// Those of `now` that `told` doesn't list as they are now: new files, and files written since.
[[nodiscard]] UnheldSaves saves_not_told(UnheldSaves const& now, UnheldSaves const& told);

}
