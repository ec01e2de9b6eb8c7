#pragma once

// Small file and path helpers shared by the save vault's listings and readers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::saves {

// Path order: component by component, each component by its bytes; a path that is a component
// prefix of another comes first. Upper and lower case differ.
[[nodiscard]] bool path_less(std::filesystem::path const& a, std::filesystem::path const& b);

// Stable sort in path order.
void sort_paths(std::vector<std::filesystem::path>& paths);

// The whole content of a regular file (links followed), or none when it cannot be read.
[[nodiscard]] std::optional<std::string> read_whole_file(std::filesystem::path const& path);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// A name that stays inside the folder it is joined to: one component, not empty, not "." or
// "..", holding no "/" or "\" (the latter is a separator where saves come from), not absolute.
[[nodiscard]] bool is_plain_component(std::string_view name);

// The text after the last "." of a file name; a name whose only "." is its first character, or
// that has none, has no extension.
[[nodiscard]] std::optional<std::string_view> file_extension(std::string_view file_name);

// The file name without its extension.
[[nodiscard]] std::string_view file_stem(std::string_view file_name);

// The file's path below the folder, component by component; none when it lies elsewhere or is
// the folder itself.
[[nodiscard]] std::optional<std::filesystem::path> relative_below(std::filesystem::path const& file,
    std::filesystem::path const& folder);

// Whether the path is an existing folder / regular file, links followed; errors read as no.
[[nodiscard]] bool is_folder(std::filesystem::path const& path);
[[nodiscard]] bool is_regular_file(std::filesystem::path const& path);

}
