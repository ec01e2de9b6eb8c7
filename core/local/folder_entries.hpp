#pragma once

// Listing helpers for recognising games: file and folder names as text, a folder's files of one
// extension, and the sub-folders that can hold games. None of them fails: what cannot be read is
// left out.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The file stem (the file name without its last extension) as lossy text; empty when none.
[[nodiscard]] std::string file_stem_string(std::filesystem::path const& path);

// The folder's last name as lossy text, also for a path written with a trailing separator.
[[nodiscard]] std::string folder_name_string(std::filesystem::path const& path);

// Regular files (links followed) whose extension equals `extension` ignoring ASCII case, sorted.
[[nodiscard]] std::vector<std::filesystem::path> files_with_extension(std::filesystem::path const& folder,
                                                                      std::string_view extension);
[[nodiscard]] bool has_files_with_extension(std::filesystem::path const& folder, std::string_view extension);

// The sub-folders (links followed) that can hold games: hidden ones, those beginning with "$",
// "System Volume Information" and "__MACOSX" are left out. Sorted by their lower-cased names,
// byte by byte; names that lower-case alike keep the listing's order.
[[nodiscard]] std::vector<std::filesystem::path> list_game_subfolders(std::filesystem::path const& folder);

}
