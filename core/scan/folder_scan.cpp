#include "core/scan/folder_scan.hpp"

#include "core/local/folder_entries.hpp"
#include "core/text/unicode.hpp"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>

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

// A folder's identity on disk, links followed, so a folder reached twice through symbolic links
// (a link loop, or two links to one folder) is walked once. None when it cannot be examined.
using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> folder_id(fs::path const& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return std::nullopt;
    return FolderId { status.st_dev, status.st_ino };
}

using VisitedFolders = std::set<FolderId>;

// Whether the folder was met before; marks it met.
bool seen_before(fs::path const& folder, VisitedFolders& visited)
{
    auto const id = folder_id(folder);
    return id && !visited.insert(*id).second;
}

// A game whose folder's path is not valid text is skipped: the page, which carries paths as text,
// couldn't name that folder again to add it.
void add_found(FolderScan& scan, fs::path const& inspected, LocalGame&& game)
{
    if (!text::is_valid_utf8(game.folder.native())) {
        scan.skipped.push_back(folder_name_string(game.folder));
        return;
    }
    scan.found.emplace_back(inspected, std::move(game));
}

void collect_games(fs::path const& folder, int depth, FolderScan& scan, VisitedFolders& visited)
{
    for (auto const& subfolder : list_game_subfolders(folder)) {
        if (seen_before(subfolder, visited))
            continue;
        auto detected = detect_local_game(subfolder);
        if (detected) {
            add_found(scan, subfolder, std::move(*detected));
            continue;
        }
        if (detected.error().kind == DetectErrorKind::NothingToLaunch && depth == 1
            && list_game_subfolders(subfolder).size() >= min_grouped_games) {
            collect_games(subfolder, 2, scan, visited);
            continue;
        }
        scan.skipped.push_back(folder_name_string(subfolder));
    }
}

}

bool same_path_components(fs::path const& a, fs::path const& b)
{
    return meaningful_components(a) == meaningful_components(b);
}

void collect_games_in_subfolders(fs::path const& folder, int depth, FolderScan& scan)
{
    VisitedFolders visited;
    seen_before(folder, visited);
    collect_games(folder, depth, scan, visited);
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
    add_found(scan, folder, std::move(*detected));
    return scan;
}

}
