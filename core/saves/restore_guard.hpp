#pragma once

// What a restore may write. A file that the backup taken just before the restore doesn't hold
// would be gone for good once replaced, so a restore writes only files that backup holds and
// files that don't exist yet in one of the game's save locations now.

#include "core/saves/backup.hpp"
#include "core/saves/save_location.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veskaro {

class RestoreGuard {
public:
    // `before` is the backup taken just before the restore, none when there was nothing to back
    // up; its files are read from the game's vault folder.
    [[nodiscard]] static RestoreGuard create(std::filesystem::path const& vault, std::int64_t game_id,
        std::optional<Backup> const& before, std::filesystem::path const& game_dir, std::vector<SaveLocation> const& locations);

    // Why nothing may be written at `destination`: its folder isn't one of the game's save
    // locations now. None when it is.
    [[nodiscard]] std::optional<std::string> refusal_to_write(std::filesystem::path const& destination) const;

    // Why the regular file of `size` bytes at `destination` may not be replaced: the backup before
    // the restore doesn't hold it. None when it does.
    [[nodiscard]] std::optional<std::string> refusal_to_replace(std::filesystem::path const& destination, std::uint64_t size) const;

private:
    struct Folder {
        std::filesystem::path path;
        // A filtered location holds only the files directly in its folder.
        bool direct_only = false;
    };

    RestoreGuard(std::set<std::filesystem::path> held, std::vector<Folder> folders, std::uint64_t skipped)
        : m_held(std::move(held))
        , m_folders(std::move(folders))
        , m_skipped(skipped)
    {
    }

    std::set<std::filesystem::path> m_held;
    std::vector<Folder> m_folders;
    // Files that the backup before the restore left out for its size limits.
    std::uint64_t m_skipped = 0;
};

}
