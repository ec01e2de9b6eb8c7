#pragma once

// The old folder a game's folder change leaves behind: when it is worth offering to the user, the
// map that remembers it until the user moves it to the trash or keeps it, and the tests that keep
// a folder still in use from ever going to the trash.

#include "app/app.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// What the page is told of a remembered old folder; fields in the order of the JSON keys.
struct OldFolder {
    std::string name;        // its last component, "" when it has none
    std::string path;        // the whole path as text
    std::uint64_t bytes = 0; // the sizes of its files, counted by a bounded walk
    bool operator==(OldFolder const&) const = default;
};

// {"name","path","bytes"}.
[[nodiscard]] nlohmann::ordered_json old_folder_json(OldFolder const& folder);

// The old folder when it still deserves the user's attention: the game moved, and the old folder
// still exists, is not nested with the new one and still holds a game. Else none.
[[nodiscard]] std::optional<std::filesystem::path> old_folder_still_a_game(
    std::optional<std::filesystem::path> const& old_folder, bool moved, std::filesystem::path const& new_folder);

// Whether the folder of a library game other than `id` lies inside the folder, holds it or is it.
// A library that cannot be read counts as using it: a folder is better left than trashed.
[[nodiscard]] bool folder_used_by_other_game(AppState& state, std::int64_t id, std::filesystem::path const& folder);

// Whether moving the folder would take more than a game along: it is a root or mount point, the
// home folder, one of the user's XDG or user folders, or it holds one of them or the program's
// data folder.
[[nodiscard]] bool folder_holds_user_folders(AppState const& state, std::filesystem::path const& folder);

// Whether a folder scan would find games in the folder besides the one it was kept for: a folder
// of games where a single-file game was kept at the top, which goes to the trash with them all.
[[nodiscard]] bool folder_holds_other_games(std::filesystem::path const& folder);

// Stores the entry as the game's old folder (replacing an earlier one) and answers what the page
// shows of it; none, with the map untouched, when no entry is given. Walks the folder for its size.
[[nodiscard]] std::optional<OldFolder> remember_old_folder(AppState& state, std::int64_t id,
    std::optional<OldFolderEntry> entry);

// The game's remembered old folder, if any.
[[nodiscard]] std::optional<OldFolderEntry> find_old_folder_entry(AppState& state, std::int64_t id);

// Drops the game's old folder from the map, if it has one.
void forget_old_folder_entry(AppState& state, std::int64_t id);

}
