#pragma once

// Taking one backup of a game's saves into the vault: every save file copied into a fresh backup
// folder, every registry location exported, the manifest written last, then the old
// after-playing backups pruned. Runs on its caller's thread and keeps no state.

#include "core/saves/backup.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/save_location.hpp"
#include "core/saves/vault_files.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

struct BackupJob {
    std::filesystem::path vault;
    std::int64_t game_id = 0;
    SaveContext context;
    BackupReason reason = BackupReason::Manual;
    // The game's installed version, recorded in the manifest.
    std::optional<std::string> version;
    // Unix seconds, read once for the backup's time and name.
    std::function<std::int64_t()> now;
    // Asked before each file and between the chunks of a large one: true when the program is
    // ending, which must not wait for a backup of gigabytes to end. None never stops.
    CopyStop stopped;
    // The backup a restore is about to read, which this one's pruning must leave for it; empty
    // for none.
    std::string spared;
};

// The failure of a backup that the program's end stopped.
inline constexpr char const* BACKUP_STOPPED_TEXT = "the backup stopped: Veskaro is closing";

// The backup taken; none when there is nothing to back up, or, after playing, when the save
// files are unchanged since the newest backup; or the failure's text ("couldn't create the backup
// folder: …", "couldn't copy {}: …", "couldn't describe the backup: …", "couldn't write the backup:
// …", or BACKUP_STOPPED_TEXT when the job's stop said so). A failure removes the backup's folder with what it copied; one that a kill cut short stays
// without a manifest, which no listing shows, until the next backup of the game removes it.
[[nodiscard]] std::expected<std::optional<Backup>, std::string> take_backup(BackupJob const& job);

// Removes the folders of the game's after-playing backups past the newest ten by the order taken,
// given every backup of the game newest first, never the one just taken nor the spared one.
// Failures are ignored: a backup that stays is no harm.
void prune_after_playing(std::filesystem::path const& vault, std::int64_t game_id, std::vector<Backup> const& newest_first,
    std::string_view just_taken, std::string_view spared = {});

}
