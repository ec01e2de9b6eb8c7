#pragma once

// Backups that never got their manifest: a backup that fails removes its own folder, but one cut
// short by a kill (or whose removal failed) leaves its half copy in a folder that no listing shows
// and nothing else would remove.
// Only folders this program names as backups ("{created}-{word}" or "{created}-{word}-{n}")
// directly inside a game's vault folder are touched; a folder with a manifest never is, nor one
// a backup is still being written into, nor anything reached through a symlink.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// Marks one backup folder as being written from its creation until the guard ends, so the
// removal of unfinished backups passes it by.
class BackupInProgress {
public:
    // Creates the folder (mkdir, which fails when the name is taken) and marks it; answers the
    // mkdir's errno (0 on success) through `error`.
    static std::optional<BackupInProgress> create(std::filesystem::path folder, int& error);

    BackupInProgress(BackupInProgress&& other) noexcept;
    BackupInProgress& operator=(BackupInProgress&&) = delete;
    BackupInProgress(BackupInProgress const&) = delete;
    BackupInProgress& operator=(BackupInProgress const&) = delete;
    ~BackupInProgress();

private:
    explicit BackupInProgress(std::filesystem::path folder);

    std::optional<std::filesystem::path> m_folder;
};

// Whether the name is one this program gives a backup folder.
[[nodiscard]] bool is_backup_folder_name(std::string const& name);

// Removes the game's unfinished backup folders. Failures are passed over: what stays is retried
// the next time.
void remove_unfinished_backups(std::filesystem::path const& vault, std::int64_t game_id);

// The same for every game's folder in the vault; the program does this at start.
void remove_all_unfinished_backups(std::filesystem::path const& vault);

}
