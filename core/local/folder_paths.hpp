#pragma once

// Comparing game folders: whether two paths name one folder, and whether one lies inside the
// other. Paths are compared in their canonical form (links followed); a path that cannot be
// resolved (it no longer exists, say) falls back to comparing texts, so a deleted folder still
// matches the text it was stored as. Only reads the file system; never fails.

#include <filesystem>

namespace veskaro {

// Whether the two paths name the same folder. Unresolvable: the texts as given, ASCII letter
// case ignored.
[[nodiscard]] bool same_folder(std::filesystem::path const& a, std::filesystem::path const& b);

// Whether one folder lies inside the other or they are the same. Unresolvable: the texts as
// given, fully lower-cased, one a prefix of the other (by characters, so "Foo" and "Foobar"
// count as nested: a deleted folder is better kept than trashed by mistake).
[[nodiscard]] bool folders_nested(std::filesystem::path const& a, std::filesystem::path const& b);

// Whether `inner` is `outer` or lies below it, comparing whole components of the two paths as
// given; nothing is resolved.
[[nodiscard]] bool path_within(std::filesystem::path const& inner, std::filesystem::path const& outer);

}
