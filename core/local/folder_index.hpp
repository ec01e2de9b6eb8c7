#pragma once

// One listing of a folder with the kind of each entry, read once and asked many times while a
// folder is recognised. Marker names are looked up without regard to ASCII letter case: game
// archives come from a file system where "Data" and "data" are the same folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro::local {

struct IndexedEntry {
    std::filesystem::path path;
    std::string name;             // the file name's native bytes
    bool is_directory = false;    // links followed
    bool is_regular_file = false; // links followed
    bool exists = false;          // links followed: a dangling link does not exist
    bool is_symlink = false;
};

// Whether the path's extension (without the dot) equals `extension`, ASCII case folded.
[[nodiscard]] bool has_extension(std::filesystem::path const& path, std::string_view extension);

class FolderIndex {
public:
    // Never fails: a folder that cannot be read has no entries, an unreadable entry is left out.
    [[nodiscard]] static FolderIndex read(std::filesystem::path const& folder);

    [[nodiscard]] std::filesystem::path const& folder() const { return m_folder; }
    [[nodiscard]] std::vector<IndexedEntry> const& entries() const { return m_entries; }

    // The entries called `name` in any ASCII letter case; an exact spelling comes first.
    [[nodiscard]] std::vector<IndexedEntry const*> named(std::string_view name) const;

    [[nodiscard]] bool has_entry(std::string_view name) const;
    [[nodiscard]] bool has_directory(std::string_view name) const;
    [[nodiscard]] bool has_regular_file(std::string_view name) const;

    // Regular files (links followed) with the extension, ASCII case folded, sorted by path.
    [[nodiscard]] std::vector<std::filesystem::path> files_with_extension(std::string_view extension) const;
    [[nodiscard]] bool has_files_with_extension(std::string_view extension) const;

private:
    explicit FolderIndex(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
    }

    std::filesystem::path m_folder;
    std::vector<IndexedEntry> m_entries;
};

// The path below the index's folder, as spelled on disk, of the relative path given by its
// components, each component matched in any ASCII letter case ("www", "js", "rpg_core.js"); none
// when nothing exists there.
[[nodiscard]] std::optional<std::filesystem::path> find_marker(FolderIndex const& index,
    std::vector<std::string_view> const& components);

// Whether `find_marker` finds the path.
[[nodiscard]] bool marker_exists(FolderIndex const& index, std::vector<std::string_view> const& components);

// Whether some folder called `folder_name` (any ASCII case) holds files with the extension.
[[nodiscard]] bool subfolder_has_files_with_extension(FolderIndex const& index, std::string_view folder_name,
                                                      std::string_view extension);

}
