/*
 * Thin wrappers that read a folder through local::FolderIndex and turn its answers into text or
 * sorted path lists. Each call reads the folder afresh, so calling two of them on one folder lists
 * it twice.
 */
#include "core/local/folder_entries.hpp"

#include "core/local/folder_index.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>

namespace veskaro {

namespace fs = std::filesystem;

std::string file_stem_string(fs::path const& path)
{
    return text::path_to_text(path.stem());
}

std::string folder_name_string(fs::path const& path)
{
    if (path.has_filename())
        return text::path_to_text(path.filename());
    // For "/games/Foo/" the filename is empty, so the name comes from the parent path
    // "/games/Foo", giving "Foo".
    return text::path_to_text(path.parent_path().filename());
}

std::vector<fs::path> files_with_extension(fs::path const& folder, std::string_view extension)
{
    return local::FolderIndex::read(folder).files_with_extension(extension);
}

bool has_files_with_extension(fs::path const& folder, std::string_view extension)
{
    return local::FolderIndex::read(folder).has_files_with_extension(extension);
}

std::vector<fs::path> list_game_subfolders(fs::path const& folder)
{
    struct Kept {
        std::string key;
        fs::path path;
    };
    std::vector<Kept> kept;
    auto const index = local::FolderIndex::read(folder);
    for (auto const& entry : index.entries()) {
        if (!entry.is_directory)
            continue;
        auto const& name = entry.name;
        if (name.starts_with('.') || name.starts_with('$') || name == "System Volume Information" || name == "__MACOSX")
            continue;
        kept.push_back({ text::to_lower(name), entry.path });
    }
    // The key is computed once per entry, not per comparison; a stable sort keeps "Game" and
    // "game", which share the key "game", in the index's listing order.
    std::ranges::stable_sort(kept, {}, &Kept::key);
    std::vector<fs::path> out;
    out.reserve(kept.size());
    for (auto& entry : kept)
        out.push_back(std::move(entry.path));
    return out;
}

}
