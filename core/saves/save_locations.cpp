#include "core/saves/save_locations.hpp"

#include "core/local/detect.hpp"
#include "core/local/folder_index.hpp"
#include "core/local/name_key.hpp"
#include "core/saves/renpy_directory.hpp"
#include "core/saves/saves_util.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <system_error>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

// Launch file stem, then title; each only when usable as text.
std::vector<std::string> game_names(fs::path const& launch_file, std::string_view title)
{
    std::vector<std::string> names;
    std::string const stem = launch_file.filename().native();
    auto const stem_text = saves::file_stem(stem);
    if (!stem_text.empty() && saves::is_valid_utf8(stem_text))
        names.emplace_back(stem_text);
    if (!title.empty())
        names.emplace_back(title);
    return names;
}

// A folder's entries in the order the system lists them; unreadable entries left out.
std::vector<fs::directory_entry> entries_of(fs::path const& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator iterator(folder, error);
    for (; !error && iterator != fs::directory_iterator(); iterator.increment(error))
        entries.push_back(*iterator);
    return entries;
}

// "name-123" and "name-" lose their numeric suffix.
std::string_view without_numeric_suffix(std::string_view name)
{
    auto const dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return name;
    for (char c : name.substr(dash + 1)) {
        if (c < '0' || c > '9')
            return name;
    }
    return name.substr(0, dash);
}

// The folder below `base` that holds the game's Ren'Py saves: the declared save directory when
// the game declares one, else the folder found by name.
std::optional<fs::path> renpy_folder(fs::path const& base, std::optional<std::string> const& declared,
    std::vector<std::string> const& names)
{
    if (declared) {
        if (saves::is_plain_component(*declared))
            return base / *declared;
        return std::nullopt;
    }
    if (auto const found = find_named_folder(base, names))
        return base / *found;
    return std::nullopt;
}

// Whether the folders the native builds use are listed only once the game has saved there (as the
// saves view shows them), or also when missing (as a restore may make them anew).
enum class Natives : bool { WhenPresent, EvenMissing };

// A location in one of this system's own folders, offered only when the game has saved there.
void add_native(std::vector<SaveLocation>& locations, std::string label, std::optional<fs::path> folder, Natives natives)
{
    if (folder && (natives == Natives::EvenMissing || saves::is_folder(*folder)))
        locations.push_back(system_location(std::move(label), std::move(*folder)));
}

std::vector<std::string> usable_name_keys(std::vector<std::string> const& names)
{
    std::vector<std::string> keys;
    auto it = names.begin();
    while (auto key = first_usable_name_key(it, names.end()))
        keys.push_back(std::move(*key));
    return keys;
}

// How well a folder's name matches the game's name keys: 2 for an equal key, 1 for a key that
// begins the other, 0 for none.
int name_match(std::string const& folder_name, std::vector<std::string> const& keys)
{
    auto const folder_key = name_key(without_numeric_suffix(text::lossy_utf8(folder_name)));
    if (folder_key.size() < 3)
        return 0;
    int score = 0;
    for (auto const& key : keys) {
        if (key == folder_key)
            score = std::max(score, 2);
        else if (key.starts_with(folder_key) || folder_key.starts_with(key))
            score = std::max(score, 1);
    }
    return score;
}

std::vector<SaveLocation> renpy_locations(fs::path const& game_dir, std::vector<std::string> const& names, SaveRoots const& roots,
    Natives natives)
{
    std::vector<SaveLocation> locations { in_game_location("Ren'Py, in the game's folder", "game/saves") };
    // Read once for both bases: the compiled-file search is the slow part.
    auto const declared = renpy_save_directory(game_dir);
    if (auto folder = renpy_folder(roots.roaming / "RenPy", declared, names))
        locations.push_back(system_location("Ren'Py, in AppData", std::move(*folder)));
    if (roots.native.renpy)
        add_native(locations, "Ren'Py, in your home folder", renpy_folder(*roots.native.renpy, declared, names), natives);
    return locations;
}

// Company and product from the first "*_Data" folder's "app.info".
std::vector<SaveLocation> unity_locations(fs::path const& game_dir, SaveRoots const& roots, Natives natives)
{
    std::optional<fs::path> data_folder;
    for (auto const& entry : entries_of(game_dir)) {
        std::string const name = entry.path().filename().native();
        if (name.size() >= 5 && name.ends_with("_Data") && saves::is_valid_utf8(name) && saves::is_folder(entry.path())) {
            data_folder = entry.path();
            break;
        }
    }
    if (!data_folder)
        return {};
    auto const info = saves::read_whole_file(*data_folder / "app.info");
    if (!info || !saves::is_valid_utf8(*info))
        return {};

    std::vector<std::string> lines;
    std::string_view rest = *info;
    while (lines.size() < 2) {
        auto const end = rest.find('\n');
        auto line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (auto trimmed = text::trim_white_space(line); !trimmed.empty())
            lines.push_back(std::move(trimmed));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 2)
        return {};
    auto const& company = lines[0];
    auto const& product = lines[1];
    if (!saves::is_plain_component(company) || !saves::is_plain_component(product))
        return {};

    std::vector<SaveLocation> locations { system_location("Unity, in AppData\\LocalLow", roots.local_low / company / product) };
    if (roots.from_environment) {
        locations.push_back(SaveLocation {
            place::Registry { "HKCU\\Software\\" + company + "\\" + product },
            "Unity settings, in the registry",
            std::nullopt,
        });
    }
    if (roots.native.unity)
        add_native(locations, "Unity, in your config folder", *roots.native.unity / company / product, natives);
    return locations;
}

// An RPG Maker MV or MZ game saves into "save" beside the "js" folder that holds the engine's core
// file, in the layout it runs from as detection tells it. When that can't be told, both layouts'
// folders are locations, each labelled with its folder. Without a core file (the folder is gone)
// MV's usual "www/save" and MZ's "save" stand.
std::string rpg_maker_label(LocalEngine engine)
{
    return engine == LocalEngine::RpgMakerMv ? "RPG Maker MV, in the game's folder" : "RPG Maker MZ, in the game's folder";
}

std::vector<SaveLocation> rpg_maker_locations(fs::path const& game_dir, LocalEngine engine)
{
    auto const cores = rpg_maker_cores(local::FolderIndex::read(game_dir), engine);
    if (cores.empty())
        return { in_game_location(rpg_maker_label(engine), engine == LocalEngine::RpgMakerMv ? "www/save" : "save") };
    std::vector<SaveLocation> locations;
    for (auto const& core : cores) {
        // "www" as spelled on disk.
        auto folder = core.inside_www ? core.file.parent_path().parent_path().filename() / "save" : fs::path("save");
        if (cores.size() == 1)
            locations.push_back(in_game_location(rpg_maker_label(engine), std::move(folder)));
        else
            locations.push_back(rpg_maker_location_named(engine, std::move(folder)));
    }
    return locations;
}

// The first folder other than "Engine" that holds "Binaries" names the project.
std::vector<SaveLocation> unreal_locations(fs::path const& game_dir, SaveRoots const& roots)
{
    for (auto const& entry : entries_of(game_dir)) {
        std::string const name = entry.path().filename().native();
        if (!saves::is_valid_utf8(name) || name == "Engine")
            continue;
        if (saves::is_folder(entry.path()) && saves::is_folder(entry.path() / "Binaries"))
            return { system_location("Unreal, in AppData\\Local", roots.local / name / "Saved" / "SaveGames") };
    }
    return {};
}

}

SaveLocation rpg_maker_location_named(LocalEngine engine, fs::path relative)
{
    auto label = rpg_maker_label(engine) + " (" + text::lossy_utf8(relative.native()) + ")";
    return in_game_location(std::move(label), std::move(relative));
}

SaveLocation in_game_location(std::string label, fs::path relative)
{
    return SaveLocation { place::InGame { std::move(relative) }, std::move(label), std::nullopt };
}

SaveLocation system_location(std::string label, fs::path path)
{
    return SaveLocation { place::System { std::move(path) }, std::move(label), std::nullopt };
}

std::optional<std::string> find_named_folder(fs::path const& base, std::vector<std::string> const& names)
{
    auto const keys = usable_name_keys(names);
    if (keys.empty())
        return std::nullopt;

    std::optional<std::string> best;
    int best_score = 0;
    for (auto const& entry : entries_of(base)) {
        if (!saves::is_folder(entry.path()))
            continue;
        std::string const name = entry.path().filename().native();
        if (int const score = name_match(name, keys); score > best_score) {
            best_score = score;
            best = name;
        }
    }
    return best;
}

namespace {

std::vector<SaveLocation> locations_of(LocalEngine engine, fs::path const& game_dir, std::vector<std::string> const& names,
    SaveRoots const& roots, Natives natives)
{
    switch (engine) {
    case LocalEngine::RenPy:
        return renpy_locations(game_dir, names, roots, natives);
    case LocalEngine::RpgMakerMv:
    case LocalEngine::RpgMakerMz:
        return rpg_maker_locations(game_dir, engine);
    case LocalEngine::RpgMakerVxAce:
        return { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rvdata2" } } };
    case LocalEngine::RpgMakerXp:
        return { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rxdata" } } };
    case LocalEngine::Unity:
        return unity_locations(game_dir, roots, natives);
    case LocalEngine::Unreal:
        return unreal_locations(game_dir, roots);
    case LocalEngine::Godot: {
        std::vector<SaveLocation> locations;
        auto const base = roots.roaming / "Godot" / "app_userdata";
        if (auto const found = find_named_folder(base, names))
            locations.push_back(system_location("Godot, in AppData", base / *found));
        if (roots.native.godot) {
            if (auto const found = find_named_folder(*roots.native.godot, names))
                add_native(locations, "Godot, in your data folder", *roots.native.godot / *found, natives);
        }
        return locations;
    }
    case LocalEngine::WolfRpg:
        return { in_game_location("Wolf RPG, in the game's folder", "Save") };
    case LocalEngine::Html:
    case LocalEngine::Unknown:
        return {};
    }
    return {};
}

// The folders under which the engine finds the game's save folder by its name, not by a name
// the game declares.
std::vector<fs::path> name_matched_bases(LocalEngine engine, fs::path const& game_dir, SaveRoots const& roots)
{
    std::vector<fs::path> bases;
    if (engine == LocalEngine::RenPy && !renpy_save_directory(game_dir)) {
        bases.push_back(roots.roaming / "RenPy");
        if (roots.native.renpy)
            bases.push_back(*roots.native.renpy);
    }
    if (engine == LocalEngine::Godot) {
        bases.push_back(roots.roaming / "Godot" / "app_userdata");
        if (roots.native.godot)
            bases.push_back(*roots.native.godot);
    }
    return bases;
}

}

std::vector<SaveLocation> save_locations(LocalEngine engine, fs::path const& game_dir, fs::path const& launch_file,
    std::string_view title, SaveRoots const& roots)
{
    return locations_of(engine, game_dir, game_names(launch_file, title), roots, Natives::WhenPresent);
}

bool is_save_folder_of_game(fs::path const& folder, LocalEngine engine, fs::path const& game_dir, fs::path const& launch_file,
    std::string_view title, SaveRoots const& roots)
{
    auto const names = game_names(launch_file, title);
    for (auto const& location : locations_of(engine, game_dir, names, roots, Natives::EvenMissing)) {
        if (auto const* system = std::get_if<place::System>(&location.place); system && system->path == folder)
            return true;
    }
    std::string const name = folder.filename().native();
    if (!saves::is_plain_component(name))
        return false;
    auto const keys = usable_name_keys(names);
    return std::ranges::any_of(name_matched_bases(engine, game_dir, roots),
        [&](fs::path const& base) { return folder.parent_path() == base && name_match(name, keys) > 0; });
}

}
