#pragma once

// The vault on disk: one folder per game (its thread id), one folder per backup inside it, each
// with its manifest "backup.json". The listing is what the rest of the vault sees of a game's
// backups: folders without a valid manifest are invisible.

#include "core/saves/backup.hpp"
#include "core/saves/folder_reader.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace veskaro {

// The vault folder joined with the thread id in decimal. Nothing is created or tested.
[[nodiscard]] std::filesystem::path vault_folder(std::filesystem::path const& vault, std::int64_t game_id);

// Advances over the entries until one holds a valid manifest and answers its backup; none at
// the end of the enumeration. Unreadable entries, damaged manifests and manifests whose id is
// not one plain folder name are passed over.
[[nodiscard]] std::optional<Backup> read_backup_entry(FolderReader& entries);

// Every backup the entries yield, newest first: the later taken by `sequence` (one without any
// counting as taken before all that have one), then the larger `created`, then the larger `id`
// byte by byte.
[[nodiscard]] std::vector<Backup> collect_backups(FolderReader& entries);

// Every backup of the game with a valid manifest, newest first as `collect_backups` orders them.
// A missing or unreadable vault folder gives the empty list.
[[nodiscard]] std::vector<Backup> list_backups(std::filesystem::path const& vault, std::int64_t game_id);

}
