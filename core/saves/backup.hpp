#pragma once

// One backup of a game's saves, as its manifest "backup.json" records it.

#include "core/saves/place.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// Why a backup was made; texts "afterPlaying", "manual", "beforeRestore", "beforeUpdate".
enum class BackupReason : std::uint8_t {
    AfterPlaying,
    Manual,
    BeforeRestore,
    BeforeUpdate,
};

[[nodiscard]] std::string_view to_text(BackupReason reason);

// Exact spelling only.
[[nodiscard]] std::optional<BackupReason> backup_reason_from_text(std::string_view text);

// One stored part of a backup: a save location and the folder it was copied into.
struct Source {
    std::string label;
    Place place;
    std::string stored_as;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    bool operator==(Source const&) const = default;
};

// Fields in manifest key order.
struct Backup {
    std::string id;
    std::int64_t created = 0;
    BackupReason reason = BackupReason::Manual;
    std::optional<std::string> version;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t skipped = 0;
    std::vector<Source> sources;
    std::string fingerprint;
    // The backup's place in the order the game's backups were taken, counting from 1. The clock
    // can't tell that order once it was set back; none in manifests written before it was kept,
    // all of which were taken before any that has one.
    std::optional<std::uint64_t> sequence;
    // Not in the manifest: of `skipped`, those that lay inside the game's folder, so a folder
    // change can tell which ones the old folder alone still holds. Set by the backup just taken.
    std::uint64_t skipped_in_game_folder = 0;
    bool operator==(Backup const&) const = default;
};

}
