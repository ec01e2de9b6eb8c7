#pragma once

// Putting one backup's saves back: in-game files into the game's current folder, folder sources
// into the save locations they came from, registry sources through `reg`. Only adds files and
// replaces those that the backup taken just before holds; nothing is removed, and the backup
// stays as it is.

#include "core/saves/backup.hpp"
#include "core/saves/save_location.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

inline constexpr char const* NOT_A_BACKUP_TEXT = "that isn't one of this game's backups";
inline constexpr char const* DAMAGED_BACKUP_TEXT = "that backup is missing or damaged";

struct RestoreResult {
    std::uint64_t files = 0;
    // One text per file or registry source that couldn't be put back, in the order met.
    std::vector<std::string> failed;
};

// {"files":…,"failed":[…]}
[[nodiscard]] nlohmann::ordered_json restore_result_json(RestoreResult const& result);

// Whether the vault's listing of the game holds a backup of that id. Only such an id is ever
// restored, so a page or a hand-made folder can't name anything else.
[[nodiscard]] bool is_listed_backup(std::filesystem::path const& vault, std::int64_t game_id, std::string_view backup_id);

struct RestoreJob {
    std::filesystem::path vault;
    std::int64_t game_id = 0;
    std::string backup_id;
    // The game's current folder, where in-game sources go back to.
    std::filesystem::path game_dir;
    // The game's save locations now: a folder or registry source goes back only to one of them,
    // so a manifest can't direct writes anywhere else.
    std::vector<SaveLocation> locations;
    // Whether a folder is one where the game keeps saves by its engine's rules, also when it is
    // gone and so not among `locations`: such a folder source goes back there, made anew.
    std::function<bool(std::filesystem::path const&)> is_save_folder;
    // The backup taken just before this restore, none when there was nothing to back up. A file
    // it doesn't hold is never replaced, and nothing is written outside the game's save locations
    // now (but into a save folder of the game that is gone and made anew).
    std::optional<Backup> before_restore;
    // The game's engine now: an in-game source goes back to the folder in_game_target names for it,
    // else to its own folder, where the guard refuses it.
    LocalEngine engine = LocalEngine::Unknown;
};

// Restores the backup's files. Fails, with nothing written, with NOT_A_BACKUP_TEXT for an id
// holding "/", "\" or "..", and with DAMAGED_BACKUP_TEXT for a manifest that is missing, damaged,
// or names a stored folder or an in-game folder that would lead outside its own folder. Each
// file or source that can't be put back adds a text to `failed` and the rest go on; a link in a
// target's way is such a failure, never followed ("{path}: the save folder is a link, …"), and so
// are a save that isn't a regular file ("{path}: not a regular file, …") and a file kept by the
// guard above ("{path}: too big for a backup, so the restore left it as it is", …).
[[nodiscard]] std::expected<RestoreResult, std::string> restore_backup_files(RestoreJob const& job);

}
