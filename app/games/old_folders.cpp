/*
 * Decides whether a game's previous folder is worth offering to the user, and whether moving it
 * would take anything else along. It also keeps the per-game map of remembered old folders in the
 * shared state. The map is read and changed only inside `with`, under its own lock. The library is
 * read only by `folder_used_by_other_game`, which copies the game list and releases the library
 * lock before comparing any paths.
 */
#include "app/games/old_folders.hpp"

#include <core/local/detect.hpp>
#include <core/local/folder_entries.hpp>
#include <core/local/folder_paths.hpp>
#include <core/local/folder_size.hpp>
#include <core/local/user_folders.hpp>
#include <core/saves/saves_util.hpp>
#include <core/scan/folder_scan.hpp>
#include <core/store/store.hpp>
#include <core/text/unicode.hpp>

#include <algorithm>

namespace veskaro {

namespace fs = std::filesystem;

nlohmann::ordered_json old_folder_json(OldFolder const& folder)
{
    nlohmann::ordered_json json;
    json["name"] = folder.name;
    json["path"] = folder.path;
    json["bytes"] = folder.bytes;
    return json;
}

// The path tests run first and game detection last, because detection reads the folder's contents.
std::optional<fs::path> old_folder_still_a_game(std::optional<fs::path> const& old_folder, bool moved, fs::path const& new_folder)
{
    if (!old_folder || !moved || !saves::is_folder(*old_folder) || folders_nested(*old_folder, new_folder))
        return std::nullopt;
    if (!detect_local_game(*old_folder))
        return std::nullopt;
    return old_folder;
}

// The list is copied inside the block, so the library lock is released at the block's end and is
// not held while paths are compared. A failure to lock or to list answers true.
bool folder_used_by_other_game(AppState& state, std::int64_t id, fs::path const& folder)
{
    std::vector<Game> games;
    {
        auto library = lock_library(state);
        if (!library)
            return true;
        auto listed = list_games(library->database());
        if (!listed)
            return true;
        games = std::move(*listed);
    }
    for (auto const& game : games) {
        // The game itself is skipped, so the folder it was kept for does not count as used.
        if (game.id != id && game.game_dir && folders_nested(fs::path(*game.game_dir), folder))
            return true;
    }
    return false;
}

bool folder_holds_user_folders(AppState const& state, fs::path const& folder)
{
    // The program's data folder joins the user's folders, so a folder holding it is never treated
    // as only a game.
    auto kept = user_folders(UserFolderEnvironment::from_process());
    kept.push_back(state.data_dir);
    return folder_holds_kept_folders(folder, kept);
}

bool folder_holds_other_games(fs::path const& folder)
{
    // The scan reads a folder as one game, found there, or as a folder of games found below it.
    auto const scan = scan_one_folder(folder);
    // Any found game whose path is not the folder itself lies below it. For example, a kept /g
    // with another game found at /g/b gives true.
    return std::ranges::any_of(scan.found, [&](auto const& found) { return !same_path_components(found.first, folder); });
}

std::optional<OldFolder> remember_old_folder(AppState& state, std::int64_t id, std::optional<OldFolderEntry> entry)
{
    if (!entry)
        return std::nullopt;
    // The path is copied before the entry is moved into the map, because the name and the size
    // walk below still need it.
    auto const folder = entry->folder;
    state.old_folders.with([&](OldFolders& old_folders) { old_folders.insert_or_assign(id, std::move(*entry)); });
    return OldFolder {
        .name = folder_name_string(folder),
        .path = text::path_to_text(folder),
        .bytes = folder_size(folder),
    };
}

std::optional<OldFolderEntry> find_old_folder_entry(AppState& state, std::int64_t id)
{
    // A copy is returned, so the caller can use the entry without holding the map's lock.
    return state.old_folders.with([id](OldFolders& old_folders) -> std::optional<OldFolderEntry> {
        auto const found = old_folders.find(id);
        if (found == old_folders.end())
            return std::nullopt;
        return found->second;
    });
}

void forget_old_folder_entry(AppState& state, std::int64_t id)
{
    state.old_folders.with([id](OldFolders& old_folders) { old_folders.erase(id); });
}

}
