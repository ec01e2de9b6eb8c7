/*
 * Builds a RestoreGuard from the game's save locations now and from the backup taken just before a
 * restore, then answers the restore's two questions. create normalises each location's folder and
 * marks filtered ones as direct-only. It also records every file the earlier backup stored, under
 * the normalised path it was taken from. refusal_to_write checks a destination's folder against
 * those folders. refusal_to_replace checks an existing file against the recorded paths and picks
 * the reason given.
 */
#include "core/saves/restore_guard.hpp"

#include "core/saves/backup_list.hpp"
#include "core/saves/backup_plan.hpp"
#include "core/saves/save_files.hpp"
#include "core/saves/saves_util.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// Paths are compared as written: the restore and the backup before it join the same folders.
fs::path normal(fs::path const& path)
{
    auto normalised = path.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty filename; dropping it makes "saves/"
    // compare equal to "saves".
    if (!normalised.has_filename() && normalised.has_relative_path())
        normalised = normalised.parent_path();
    return normalised;
}

std::string left_as_it_is(fs::path const& destination, std::string_view why)
{
    return text::path_to_text(destination) + ": " + std::string(why);
}

}

RestoreGuard RestoreGuard::create(fs::path const& vault, std::int64_t game_id, std::optional<Backup> const& before,
    fs::path const& game_dir, std::vector<SaveLocation> const& locations)
{
    std::vector<Folder> folders;
    for (auto const& location : locations) {
        if (auto const folder = place_folder(location.place, game_dir))
            folders.push_back({ normal(*folder), location.filter.has_value() });
    }
    std::set<fs::path> held;
    // With no earlier backup, nothing is held, so every existing file is refused replacement.
    if (!before)
        return RestoreGuard({}, std::move(folders), 0);
    auto const backup_folder = vault_folder(vault, game_id) / before->id;
    for (auto const& source : before->sources) {
        auto const folder = place_folder(source.place, game_dir);
        // A stored_as that isn't a plain component is passed over, so the listing never reaches
        // outside the backup folder.
        if (!folder || !saves::is_plain_component(source.stored_as))
            continue;
        auto const stored = backup_folder / source.stored_as;
        for (auto const& file : list_files_recursive(stored)) {
            if (auto const relative = saves::relative_below(file, stored))
                held.insert(normal(*folder / *relative));
        }
    }
    return RestoreGuard(std::move(held), std::move(folders), before->skipped);
}

std::optional<std::string> RestoreGuard::refusal_to_write(fs::path const& destination) const
{
    auto const path = normal(destination);
    bool const in_location = std::ranges::any_of(m_folders, [&](Folder const& folder) {
        // Only a file whose parent is the folder itself counts: for folder "/s", "/s/a.sav" is
        // inside but "/s/x/a.sav" is not.
        if (folder.direct_only)
            return path.parent_path() == folder.path;
        return saves::relative_below(path, folder.path).has_value();
    });
    if (in_location)
        return std::nullopt;
    return left_as_it_is(destination, "that folder isn't one of this game's save locations now, so the restore left it alone");
}

std::optional<std::string> RestoreGuard::refusal_to_replace(fs::path const& destination, std::uint64_t size) const
{
    if (m_held.contains(normal(destination)))
        return std::nullopt;
    // Size is checked before the skipped count, so a file over the limit is always reported as too
    // big.
    if (size > BACKUP_FILE_LIMIT)
        return left_as_it_is(destination, "too big for a backup, so the restore left it as it is");
    if (m_skipped > 0)
        return left_as_it_is(destination, "the backup before the restore had no room left for it, so the restore left it as it is");
    return left_as_it_is(destination, "the backup before the restore doesn't hold it, so the restore left it as it is");
}

}
