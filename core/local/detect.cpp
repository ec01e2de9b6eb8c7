#include "core/local/detect.hpp"

#include <base/ascii.hpp>
#include <base/small_file.hpp>

#include "core/local/folder_entries.hpp"
#include "core/local/folder_index.hpp"
#include "core/local/launch_choice.hpp"
#include "core/local/version_in_name.hpp"

#include "core/text/unicode.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace veskaro {

namespace fs = std::filesystem;
using local::FolderIndex;

namespace {

// Archives often wrap a game in one or more folders of their own; three levels are enough.
constexpr int max_descents = 3;

struct Found {
    fs::path launch;
    LocalEngine engine;
};

bool is_executable_file(fs::path const& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// Whether `inner`, a real path, lies below `outer`, a real path, component by component.
bool lies_inside(fs::path const& inner, fs::path const& outer)
{
    auto [outer_end, inner_end] = std::ranges::mismatch(outer, inner);
    if (outer_end != outer.end())
        return false;
    return inner_end != inner.end();
}

// A file reached through a symbolic link counts only when its real path stays inside the game's
// folder: a link in a downloaded archive must not make us start a file elsewhere.
std::vector<fs::path> launchable(FolderIndex const& index, std::string_view extension)
{
    std::vector<fs::path> out;
    std::optional<fs::path> real_folder;
    for (auto& path : index.files_with_extension(extension)) {
        auto const entry = std::ranges::find(index.entries(), path, &local::IndexedEntry::path);
        if (entry != index.entries().end() && entry->is_symlink) {
            std::error_code ec;
            if (!real_folder)
                real_folder = fs::canonical(index.folder(), ec);
            if (ec)
                continue;
            auto const real = fs::canonical(path, ec);
            if (ec || !lies_inside(real, *real_folder))
                continue;
        }
        out.push_back(std::move(path));
    }
    return out;
}

// A shell script runs through the shell whatever its mode; the binaries must be executable.
std::vector<fs::path> native_launchers(FolderIndex const& index)
{
    auto launchers = launchable(index, "sh");
    for (auto const extension : { "x86_64", "x86" }) {
        for (auto& path : launchable(index, extension)) {
            if (is_executable_file(path))
                launchers.push_back(std::move(path));
        }
    }
    std::ranges::sort(launchers);
    return launchers;
}

// The working folder after descending into lone sub-folders, with its listing. A folder holding
// native launchers stops the descent too: a Linux Unity build keeps its data in one lone folder
// beside its executable.
FolderIndex descend(fs::path const& folder)
{
    auto index = FolderIndex::read(folder);
    for (int descents = 0; descents < max_descents; ++descents) {
        if (index.has_files_with_extension("exe") || index.has_files_with_extension("html"))
            break;
        if (!native_launchers(index).empty())
            break;
        std::vector<local::IndexedEntry const*> kept;
        for (auto const& entry : index.entries()) {
            if (entry.is_directory && !entry.name.starts_with('.') && entry.name != "__MACOSX")
                kept.push_back(&entry);
        }
        if (kept.size() != 1)
            break;
        index = FolderIndex::read(fs::path(kept.front()->path));
    }
    return index;
}

// The Windows programs of the folder; only a folder without any takes its native launchers, so
// a folder that ships both starts the way it always did.
std::vector<fs::path> launch_candidates(FolderIndex const& index)
{
    auto const usable = [](std::vector<fs::path> candidates) {
        std::erase_if(candidates, [](fs::path const& path) { return is_helper_exe(path); });
        return candidates;
    };
    auto candidates = usable(launchable(index, "exe"));
    if (candidates.empty())
        candidates = usable(native_launchers(index));
    return candidates;
}

std::optional<fs::path> candidate_named_game_exe(std::vector<fs::path> const& candidates)
{
    auto const it = std::ranges::find_if(candidates, [](fs::path const& path) {
        return ascii_iequals(path.filename().native(), "Game.exe");
    });
    if (it == candidates.end())
        return std::nullopt;
    return *it;
}

// Ren'Py ships "<name>.py" beside "<name>.exe"; without one, the first 64-bit build.
fs::path renpy_launch(FolderIndex const& index, std::vector<fs::path> const& candidates)
{
    for (auto const& script : index.files_with_extension("py")) {
        auto const stem = file_stem_string(script);
        auto const it = std::ranges::find_if(candidates, [&](fs::path const& candidate) {
            return ascii_iequals(file_stem_string(candidate), stem);
        });
        if (it != candidates.end())
            return *it;
    }
    auto const it = std::ranges::find_if(candidates, [&](fs::path const& candidate) {
        return !is_32bit_twin(candidate, candidates);
    });
    return it != candidates.end() ? *it : candidates.front();
}

std::optional<fs::path> rpg_maker_launch(fs::path const& folder, std::vector<fs::path> const& candidates)
{
    if (auto game = candidate_named_game_exe(candidates))
        return game;
    return choose_launch_exe(folder, candidates);
}

std::optional<Found> decide_engine(FolderIndex const& index, std::vector<fs::path> const& candidates)
{
    auto const& folder = index.folder();
    if (!candidates.empty() && index.has_entry("game") && index.has_entry("renpy"))
        return Found { renpy_launch(index, candidates), LocalEngine::RenPy };

    if (find_rpg_maker_core(index, LocalEngine::RpgMakerMz)) {
        if (auto launch = rpg_maker_launch(folder, candidates))
            return Found { *launch, LocalEngine::RpgMakerMz };
    }
    if (find_rpg_maker_core(index, LocalEngine::RpgMakerMv)) {
        if (auto launch = rpg_maker_launch(folder, candidates))
            return Found { *launch, LocalEngine::RpgMakerMv };
    }

    auto const game_exe = candidate_named_game_exe(candidates);
    if (game_exe && index.has_entry("Game.ini")) {
        if (index.has_files_with_extension("rgss3a") || local::subfolder_has_files_with_extension(index, "Data", "rvdata2"))
            return Found { *game_exe, LocalEngine::RpgMakerVxAce };
        if (index.has_files_with_extension("rgssad") || local::subfolder_has_files_with_extension(index, "Data", "rxdata"))
            return Found { *game_exe, LocalEngine::RpgMakerXp };
    }

    for (auto const& candidate : candidates) {
        if (index.has_directory(candidate.stem().native() + "_Data"))
            return Found { candidate, LocalEngine::Unity };
    }

    if (index.has_entry("Engine")) {
        if (auto launch = choose_launch_exe(folder, candidates))
            return Found { *launch, LocalEngine::Unreal };
    }

    for (auto const& candidate : candidates) {
        if (index.has_regular_file(candidate.stem().native() + ".pck"))
            return Found { candidate, LocalEngine::Godot };
    }

    if (game_exe && (index.has_entry("Data.wolf") || local::subfolder_has_files_with_extension(index, "Data", "wolf")))
        return Found { *game_exe, LocalEngine::WolfRpg };

    if (auto launch = choose_launch_exe(folder, candidates))
        return Found { *launch, LocalEngine::Unknown };

    if (auto page = pick_html_page(launchable(index, "html")))
        return Found { *page, LocalEngine::Html };
    return std::nullopt;
}

// Where the engine's core file lies in each layout that holds it, in the order detection tries
// them: MZ ships at the top more often, MV inside "www".
std::vector<RpgMakerCore> rpg_maker_cores_present(FolderIndex const& index, LocalEngine engine)
{
    bool const mz = engine == LocalEngine::RpgMakerMz;
    std::string_view const core_file = mz ? "rmmz_core.js" : "rpg_core.js";
    std::vector<RpgMakerCore> cores;
    for (bool const inside_www : { !mz, mz }) {
        std::vector<std::string_view> marker { "js", core_file };
        if (inside_www)
            marker.insert(marker.begin(), "www");
        if (auto found = local::find_marker(index, marker))
            cores.push_back(RpgMakerCore { std::move(*found), inside_www });
    }
    return cores;
}

// A game's package.json is a few hundred bytes; anything far larger is not one to read.
constexpr std::size_t package_json_limit = std::size_t(1) << 20;

// The working folder's name first, then the given folder's; a name that is not valid text is
// passed over rather than guessed at.
std::optional<std::string> version_from_names(fs::path const& working, fs::path const& given)
{
    for (auto const* path : { &working, &given }) {
        auto const name = path->has_filename() ? path->filename() : path->parent_path().filename();
        if (name.empty() || text::lossy_utf8(name.native()) != name.native())
            continue;
        if (auto version = version_in_name(name.native()))
            return version;
    }
    return std::nullopt;
}

}

std::expected<LocalGame, DetectError> detect_local_game(fs::path const& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || ec)
        return std::unexpected(DetectError { DetectErrorKind::NotAFolder, folder });

    auto const index = descend(folder);
    auto const found = decide_engine(index, launch_candidates(index));
    if (!found)
        return std::unexpected(DetectError { DetectErrorKind::NothingToLaunch, folder });
    return LocalGame {
        .folder = index.folder(),
        .launch = found->launch,
        .engine = found->engine,
        .version = version_from_names(index.folder(), folder),
    };
}

std::optional<RpgMakerCore> find_rpg_maker_core(local::FolderIndex const& index, LocalEngine engine)
{
    auto cores = rpg_maker_cores_present(index, engine);
    if (cores.empty())
        return std::nullopt;
    return std::move(cores.front());
}

std::optional<bool> main_page_inside_www(std::string_view package_json)
{
    auto const json = nlohmann::json::parse(package_json, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    auto const main = json.find("main");
    if (main == json.end() || !main->is_string())
        return std::nullopt;
    std::string page = main->get<std::string>();
    std::ranges::replace(page, '\\', '/');
    std::string_view rest = page;
    while (rest.starts_with("./"))
        rest.remove_prefix(2);
    auto const slash = rest.find('/');
    if (slash == std::string_view::npos)
        return rest.empty() ? std::nullopt : std::optional(false);
    auto const page_name = rest.substr(slash + 1);
    if (!ascii_iequals(rest.substr(0, slash), "www") || page_name.empty() || page_name.find('/') != std::string_view::npos)
        return std::nullopt;
    return true;
}

std::vector<RpgMakerCore> rpg_maker_cores(local::FolderIndex const& index, LocalEngine engine)
{
    auto cores = rpg_maker_cores_present(index, engine);
    if (cores.size() < 2)
        return cores;
    for (auto const* entry : index.named("package.json")) {
        if (!entry->is_regular_file)
            continue;
        auto const text = read_small_file(entry->path, package_json_limit);
        auto const inside_www = text ? main_page_inside_www(*text) : std::nullopt;
        if (!inside_www)
            break;
        std::erase_if(cores, [&](RpgMakerCore const& core) { return core.inside_www != *inside_www; });
        break;
    }
    return cores;
}

}
