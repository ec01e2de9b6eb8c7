#include "core/scan/folder_scan.hpp"

#include "core/local/folder_entries.hpp"

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// A folder of games holds at least this many game folders before we walk it at depth 2.
constexpr std::size_t min_grouped_games = 2;

std::vector<fs::path> meaningful_components(fs::path const& path)
{
    std::vector<fs::path> out;
    for (auto const& component : path) {
        if (!component.empty() && component != ".")
            out.push_back(component);
    }
    return out;
}

}

bool same_path_components(fs::path const& a, fs::path const& b)
{
    return meaningful_components(a) == meaningful_components(b);
}

void collect_games_in_subfolders(fs::path const& folder, int depth, FolderScan& scan)
{
    for (auto const& subfolder : list_game_subfolders(folder)) {
        auto detected = detect_local_game(subfolder);
        if (detected) {
            scan.found.emplace_back(subfolder, std::move(*detected));
            continue;
        }
        if (detected.error().kind == DetectErrorKind::NothingToLaunch && depth == 1
            && list_game_subfolders(subfolder).size() >= min_grouped_games) {
            collect_games_in_subfolders(subfolder, 2, scan);
            continue;
        }
        scan.skipped.push_back(folder_name_string(subfolder));
    }
}

FolderScan scan_one_folder(fs::path const& folder)
{
    FolderScan scan;
    auto detected = detect_local_game(folder);
    if (!detected) {
        collect_games_in_subfolders(folder, 1, scan);
        return scan;
    }
    // A page or an unknown executable right in the chosen folder may just be a readme or a tool
    // beside a folder of games: a game in any sub-folder settles it.
    if (is_weak_engine(detected->engine) && same_path_components(detected->folder, folder)) {
        for (auto const& subfolder : list_game_subfolders(folder)) {
            if (detect_local_game(subfolder)) {
                collect_games_in_subfolders(folder, 1, scan);
                return scan;
            }
        }
    }
    scan.found.emplace_back(folder, std::move(*detected));
    return scan;
}

}
