/*
 * Picks the file that starts a game among a folder's executables or pages. choose_launch_exe first
 * drops 32-bit twins, then ranks what is left with match_candidate by name match and then by size.
 * is_helper_exe is a separate filter and is not applied here.
 */
#include "core/local/launch_choice.hpp"

#include <base/ascii.hpp>

#include "core/local/folder_entries.hpp"
#include "core/local/folder_index.hpp"
#include "core/local/name_key.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <system_error>

namespace veskaro {

namespace fs = std::filesystem;

bool is_helper_exe(fs::path const& path)
{
    auto const stem = text::to_lower(file_stem_string(path));
    if (std::ranges::find(HELPER_EXE_STEMS, stem) != HELPER_EXE_STEMS.end())
        return true;
    // A stem such as "game.console" counts as a helper, and the "unins" prefix also covers
    // numbered uninstallers such as "unins001".
    if (stem.size() >= 8 && stem.ends_with(".console"))
        return true;
    return stem.size() >= 5 && stem.starts_with("unins");
}

bool is_32bit_twin(fs::path const& candidate, std::vector<fs::path> const& candidates)
{
    auto const stem = file_stem_string(candidate);
    if (stem.size() < 3 || !stem.ends_with("-32"))
        return false;
    std::string_view const base(stem.data(), stem.size() - 3);
    return std::ranges::any_of(candidates, [&](fs::path const& other) {
        return ascii_iequals(file_stem_string(other), base);
    });
}

CandidateRank match_candidate(std::string_view folder_key, fs::path const& candidate)
{
    auto const stem_key = name_key(file_stem_string(candidate));
    // An empty stem key never matches, because every folder key starts with the empty string. With
    // the folder key "mygame", the stem "MyGame-Win" gives "mygamewin", which begins with
    // "mygame", so it matches.
    bool const matches = !stem_key.empty() && (folder_key.starts_with(stem_key) || stem_key.starts_with(folder_key));
    std::error_code ec;
    auto const size = fs::file_size(candidate, ec);
    return { matches, ec ? 0 : static_cast<std::uint64_t>(size), candidate };
}

std::optional<fs::path> choose_launch_exe(fs::path const& folder, std::vector<fs::path> const& candidates)
{
    if (candidates.empty())
        return std::nullopt;
    auto const folder_key = name_key(folder_name_string(folder));
    std::vector<fs::path> kept;
    for (auto const& candidate : candidates) {
        if (!is_32bit_twin(candidate, candidates))
            kept.push_back(candidate);
    }
    // When every candidate is a twin, all of them are kept, so kept is never empty here.
    if (kept.empty())
        kept = candidates;

    std::optional<CandidateRank> best;
    for (auto const& candidate : kept) {
        auto rank = match_candidate(folder_key, candidate);
        // ">=" lets the later candidate win a full tie.
        if (!best || std::pair(rank.matches, rank.size) >= std::pair(best->matches, best->size))
            best = std::move(rank);
    }
    // best is always set because kept is not empty. Since matches is compared before size, a
    // matching 10 MB file beats a 50 MB file that does not match.
    return best->candidate;
}

std::optional<fs::path> pick_html_page(std::vector<fs::path> const& pages)
{
    for (auto const& page : pages) {
        if (ascii_iequals(page.filename().native(), "index.html"))
            return page;
    }
    if (pages.size() == 1)
        return pages.front();
    return std::nullopt;
}

}
