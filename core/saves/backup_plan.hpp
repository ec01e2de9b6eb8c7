#pragma once

// The decisions of taking a backup that need no disk: the backup folder's name, the size
// limits, the fingerprint of a game's save files, and which after-playing backups pruning
// removes.

#include "core/saves/backup.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// A larger save file is never copied; one of exactly this size is.
inline constexpr std::uint64_t BACKUP_FILE_LIMIT = 268'435'456;
// A file is left out when the bytes already copied into the backup plus its own would pass this.
inline constexpr std::uint64_t BACKUP_TOTAL_LIMIT = 2'147'483'648;
// After-playing backups kept per game; backups made for any other reason are never removed.
inline constexpr std::size_t KEEP_AFTER_PLAYING = 10;

// The second part of a backup folder's name: "played", "manual", "before-restore", "before-update".
[[nodiscard]] std::string_view backup_folder_word(BackupReason reason);

// "{created}-{word}" for the first attempt, "{created}-{word}-{attempt}" from the second on.
[[nodiscard]] std::string backup_folder_name(std::int64_t created, BackupReason reason, unsigned attempt);

enum class SizeVerdict : std::uint8_t {
    Copy,
    OverFileLimit,
    OverTotalLimit,
};

// Whether a file of `size` bytes is copied when `copied` bytes are already in the backup. Each
// file is judged on its own, so a later, smaller file may still fit.
[[nodiscard]] SizeVerdict size_verdict(std::uint64_t copied, std::uint64_t size);

// Nanosecond times since 1970 need more than 64 bits.
__extension__ typedef unsigned __int128 Uint128;

// A save file's metadata as the fingerprint reads it; zeros when it cannot be read.
struct FileStamp {
    std::uint64_t size = 0;
    // Last write, nanoseconds since 1970; 0 for a time before 1970.
    Uint128 modified_ns = 0;
    bool operator==(FileStamp const&) const = default;
};

// FNV-1a, 64 bits, over the stream that describes a game's save files.
class SaveFingerprint {
public:
    // One file of the location numbered `location`: the number, the path's UTF-8 text, the
    // size and the time, integers little-endian.
    void add_file(std::uint64_t location, std::string_view path_text, FileStamp const& stamp);

    [[nodiscard]] std::uint64_t value() const { return m_state; }
    // The value as 16 lower-case hexadecimal digits.
    [[nodiscard]] std::string text() const;

private:
    void add_bytes(void const* data, std::size_t size);

    std::uint64_t m_state = 0xcbf29ce484222325;
};

// The ids of the after-playing backups past the newest KEEP_AFTER_PLAYING, given every backup of
// the game newest first. The one just taken is always among those kept, wherever it is listed.
// `spared` (the backup a restore is about to read) is never offered; past the ten it counts for
// none of them. Ids that are not one plain folder name are never offered.
[[nodiscard]] std::vector<std::string> backups_to_prune(std::vector<Backup> const& newest_first,
    std::string_view just_taken = {}, std::string_view spared = {});

// The `sequence` of a backup taken after all of these: one past the highest, 1 when none has one.
[[nodiscard]] std::uint64_t next_sequence(std::vector<Backup> const& backups);

}
