#pragma once

// The walk of a folder the user chose to scan: either the folder is one game, or it is a folder
// of games (one game per sub-folder, with one more level for folders that only group games).

#include "core/local/detect.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace veskaro {

struct FolderScan {
    // The inspected folder and what was found there; the game's own folder may lie deeper.
    std::vector<std::pair<std::filesystem::path, LocalGame>> found;
    // Names (lossy text, last component only) of sub-folders in which nothing could be started.
    std::vector<std::string> skipped;
};

// Only reads the file system; can take long on large folders, so callers run it off the UI.
[[nodiscard]] FolderScan scan_one_folder(std::filesystem::path const& folder);

// Appends the games of the folder's game sub-folders to `scan`. At depth 1 a sub-folder in which
// nothing starts but which holds two or more sub-folders is walked at depth 2.
void collect_games_in_subfolders(std::filesystem::path const& folder, int depth, FolderScan& scan);

// Whether two paths name the same folder written alike, component by component (a trailing
// separator or a "." component makes no difference; links are not resolved).
[[nodiscard]] bool same_path_components(std::filesystem::path const& a, std::filesystem::path const& b);

}
