/*
 * Decides whether two folders are the same or nested, comparing canonical paths and falling back
 * to text when fs::canonical fails for either one.
 */
#include "core/local/folder_paths.hpp"

#include <base/ascii.hpp>

#include "core/text/unicode.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> canonical_path(fs::path const& path)
{
    std::error_code error;
    auto resolved = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

}

bool path_within(fs::path const& inner, fs::path const& outer)
{
    // A trailing separator leaves an empty last component; it names the same folder.
    auto components = [](fs::path const& path) {
        std::vector<fs::path> parts;
        for (auto const& part : path)
            if (!part.empty())
                parts.push_back(part);
        return parts;
    };
    auto const inner_parts = components(inner);
    auto const outer_parts = components(outer);
    if (outer_parts.size() > inner_parts.size())
        return false;
    // Only the first outer_parts.size() components of inner are compared: "/a/b/c" lies within
    // "/a/b", but "/a/bc" does not, because "bc" differs from "b".
    return std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

ResolvedFolder::ResolvedFolder(fs::path const& path)
    : m_canonical(canonical_path(path))
    , m_text(text::path_to_text(path))
{
}

bool ResolvedFolder::same_as(ResolvedFolder const& other) const
{
    if (m_canonical && other.m_canonical)
        return *m_canonical == *other.m_canonical;
    // The text fallback applies as soon as either side failed to resolve, even when the other did;
    // "/Games/X" and "/games/x" then match.
    return ascii_iequals(m_text, other.m_text);
}

bool same_folder(fs::path const& a, fs::path const& b)
{
    return ResolvedFolder(a).same_as(ResolvedFolder(b));
}

bool folders_nested(fs::path const& a, fs::path const& b)
{
    auto const resolved_a = canonical_path(a);
    auto const resolved_b = canonical_path(b);
    if (resolved_a && resolved_b)
        return path_within(*resolved_a, *resolved_b) || path_within(*resolved_b, *resolved_a);
    // Reached when either path fails to resolve, for example because one folder was deleted.
    auto const text_a = text::to_lower(text::path_to_text(a));
    auto const text_b = text::to_lower(text::path_to_text(b));
    return text_a.starts_with(text_b) || text_b.starts_with(text_a);
}

}
