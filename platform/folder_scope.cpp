/*
 * Keeps the canonical folders the page may read from, guarded by a mutex, and checks a requested
 * file against them component by component. Both allow and resolve canonicalize first, so symlinks
 * are followed before any comparison.
 */
#include "platform/folder_scope.hpp"

#include <algorithm>

#include "platform/route.hpp"

namespace veskaro::platform {

namespace fs = std::filesystem;

// "/a/covers/x.png" against "/a/covers" matches every component and returns true. Against
// "/a/covers2" it fails at "covers" versus "covers2". "/a/covers/" ends in an empty element, which
// is accepted.
bool is_inside(fs::path const& path, fs::path const& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end())
            return true; // a folder written with a trailing slash
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

std::expected<void, std::string> FolderScope::allow(fs::path const& folder)
{
    std::error_code error;
    auto real = fs::canonical(folder, error);
    if (error)
        return std::unexpected("can't allow " + folder.string() + ": " + error.message());
    if (!fs::is_directory(real, error))
        return std::unexpected("can't allow " + folder.string() + ": not a folder");
    std::lock_guard lock(m_mutex);
    // Allowing the same folder twice keeps one entry.
    if (std::ranges::find(m_folders, real) == m_folders.end())
        m_folders.push_back(real);
    return {};
}

std::optional<fs::path> FolderScope::resolve(std::string_view encoded) const
{
    auto decoded = percent_decode(encoded);
    if (!decoded || decoded->empty() || decoded->front() != '/')
        return std::nullopt;
    std::error_code error;
    // Because the path is canonicalized, a link inside an allowed folder that points outside all
    // of them is rejected.
    auto real = fs::canonical(fs::path(*decoded), error);
    if (error || !fs::is_regular_file(real, error))
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    for (auto const& folder : m_folders)
        if (is_inside(real, folder))
            return real;
    return std::nullopt;
}

}
