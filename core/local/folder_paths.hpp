#pragma once

// Comparing game folders: whether two paths name one folder, and whether one lies inside the
// other. Paths are compared in their canonical form (links followed); a path that cannot be
// resolved (it no longer exists, say) falls back to comparing texts, so a deleted folder still
// matches the text it was stored as. Only reads the file system; never fails.

#include <filesystem>
#include <optional>
#include <string>

namespace veskaro {

// A folder resolved once, for code that compares it with many others (a scan compares every
// found folder with every library folder): `same_as` is `same_folder` without resolving again.
class ResolvedFolder {
public:
    explicit ResolvedFolder(std::filesystem::path const& path);

    [[nodiscard]] bool same_as(ResolvedFolder const& other) const;

private:
    std::optional<std::filesystem::path> m_canonical;
    std::string m_text;
};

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
