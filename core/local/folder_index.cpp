/*
 * Lists a folder one level deep and answers name and extension questions from that list without
 * touching the disk again. The only disk reads after that are a stat for marker paths of several
 * components, and the reading of sub-folders. Every name check goes through named, so the exists,
 * folder and regular-file answers all share its case-insensitive matching. find_marker walks a
 * path of several components by reading one nested FolderIndex per level.
 */
#include "core/local/folder_index.hpp"

#include <base/ascii.hpp>

#include <algorithm>
#include <system_error>

namespace veskaro::local {

namespace fs = std::filesystem;

namespace {

// A link is resolved with fs::status, so a link to a folder counts as a folder, and a dangling
// link has exists false and neither kind set.
IndexedEntry index_entry(fs::directory_entry const& entry)
{
    IndexedEntry out;
    out.path = entry.path();
    out.name = out.path.filename().native();
    std::error_code ec;
    out.is_symlink = entry.is_symlink(ec);
    if (out.is_symlink) {
        // Only links cost a stat; other kinds come with the listing.
        auto const status = fs::status(out.path, ec);
        out.exists = !ec && fs::exists(status);
        out.is_directory = !ec && fs::is_directory(status);
        out.is_regular_file = !ec && fs::is_regular_file(status);
        return out;
    }
    out.exists = true;
    out.is_directory = entry.is_directory(ec);
    // After an error the entry is neither a folder nor a regular file, but it still counts as
    // existing.
    if (ec)
        out.is_directory = false;
    out.is_regular_file = !out.is_directory && entry.is_regular_file(ec) && !ec;
    return out;
}

}

bool has_extension(fs::path const& path, std::string_view extension)
{
    auto const extension_part = path.extension();
    auto const& native = extension_part.native();
    // For "a.JPG" native is ".JPG" and substr(1) gives "JPG", which matches "jpg"; a name without
    // an extension gives an empty native and false.
    return !native.empty() && ascii_iequals(std::string_view(native).substr(1), extension);
}

FolderIndex FolderIndex::read(fs::path const& folder)
{
    FolderIndex index(folder);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return index;
    // An error while advancing ends the listing; the entries gathered so far are kept.
    for (fs::directory_iterator const end; it != end; it.increment(ec)) {
        if (ec)
            break;
        index.m_entries.push_back(index_entry(*it));
    }
    return index;
}

std::vector<IndexedEntry const*> FolderIndex::named(std::string_view name) const
{
    std::vector<IndexedEntry const*> out;
    for (auto const& entry : m_entries) {
        // Exact matches go to the front, so with both "Data" and "data" listed, a lookup of "data"
        // returns the "data" entry first.
        if (entry.name == name)
            out.insert(out.begin(), &entry);
        else if (ascii_iequals(entry.name, name))
            out.push_back(&entry);
    }
    return out;
}

bool FolderIndex::has_entry(std::string_view name) const
{
    return std::ranges::any_of(named(name), [](auto const* entry) { return entry->exists; });
}

bool FolderIndex::has_directory(std::string_view name) const
{
    return std::ranges::any_of(named(name), [](auto const* entry) { return entry->is_directory; });
}

bool FolderIndex::has_regular_file(std::string_view name) const
{
    return std::ranges::any_of(named(name), [](auto const* entry) { return entry->is_regular_file; });
}

std::vector<fs::path> FolderIndex::files_with_extension(std::string_view extension) const
{
    std::vector<fs::path> out;
    for (auto const& entry : m_entries) {
        if (entry.is_regular_file && has_extension(entry.path, extension))
            out.push_back(entry.path);
    }
    std::ranges::sort(out);
    return out;
}

bool FolderIndex::has_files_with_extension(std::string_view extension) const
{
    return std::ranges::any_of(m_entries, [&](auto const& entry) {
        return entry.is_regular_file && has_extension(entry.path, extension);
    });
}

std::optional<fs::path> find_marker(FolderIndex const& index, std::vector<std::string_view> const& components)
{
    if (components.empty())
        return std::nullopt;
    if (components.size() == 1) {
        for (auto const* entry : index.named(components.front())) {
            if (entry->exists)
                return entry->path;
        }
        return std::nullopt;
    }
    // The spelling as written is the usual one and costs one stat.
    auto exact = index.folder();
    for (auto const component : components)
        exact /= component;
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    std::vector<std::string_view> const rest(components.begin() + 1, components.end());
    for (auto const* entry : index.named(components.front())) {
        if (!entry->is_directory)
            continue;
        // The first folder variant that finds the rest wins, and because named puts the exact
        // spelling first, that spelling is tried before the others.
        if (auto found = find_marker(FolderIndex::read(entry->path), rest))
            return found;
    }
    return std::nullopt;
}

bool marker_exists(FolderIndex const& index, std::vector<std::string_view> const& components)
{
    return find_marker(index, components).has_value();
}

bool subfolder_has_files_with_extension(FolderIndex const& index, std::string_view folder_name,
                                        std::string_view extension)
{
    // Every case variant that is a folder is read until one holds such a file.
    for (auto const* entry : index.named(folder_name)) {
        if (entry->is_directory && FolderIndex::read(entry->path).has_files_with_extension(extension))
            return true;
    }
    return false;
}

}
