#include "core/saves/save_locations.hpp"

#include "core/local/name_key.hpp"
#include "core/saves/renpy_directory.hpp"
#include "core/saves/saves_util.hpp"
#include "core/text/unicode.hpp"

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

// A location in one of this system's own folders, offered only when the game has saved there.
void add_native(std::vector<SaveLocation>& locations, std::string label, std::optional<fs::path> folder)
{
    if (folder && saves::is_folder(*folder))
        locations.push_back(system_location(std::move(label), std::move(*folder)));
}

std::vector<SaveLocation> renpy_locations(fs::path const& game_dir, std::vector<std::string> const& names, SaveRoots const& roots)
{
    std::vector<SaveLocation> locations { in_game_location("Ren'Py, in the game's folder", "game/saves") };
    // Read once for both bases: the compiled-file search is the slow part.
    auto const declared = renpy_save_directory(game_dir);
    if (auto folder = renpy_folder(roots.roaming / "RenPy", declared, names))
        locations.push_back(system_location("Ren'Py, in AppData", std::move(*folder)));
    if (roots.native.renpy)
        add_native(locations, "Ren'Py, in your home folder", renpy_folder(*roots.native.renpy, declared, names));
    return locations;
}

// Company and product from the first "*_Data" folder's "app.info".
std::vector<SaveLocation> unity_locations(fs::path const& game_dir, SaveRoots const& roots)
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
        add_native(locations, "Unity, in your config folder", *roots.native.unity / company / product);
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
    std::vector<std::string> keys;
    auto it = names.begin();
    while (auto key = first_usable_name_key(it, names.end()))
        keys.push_back(std::move(*key));
    if (keys.empty())
        return std::nullopt;

    std::optional<std::string> best;
    int best_score = 0;
    for (auto const& entry : entries_of(base)) {
        if (!saves::is_folder(entry.path()))
            continue;
        std::string const name = entry.path().filename().native();
        auto const folder_key = name_key(without_numeric_suffix(text::lossy_utf8(name)));
        if (folder_key.size() < 3)
            continue;
        int score = 0;
        for (auto const& key : keys) {
            if (key == folder_key)
                score = std::max(score, 2);
            else if (key.starts_with(folder_key) || folder_key.starts_with(key))
                score = std::max(score, 1);
        }
        if (score > best_score) {
            best_score = score;
            best = name;
        }
    }
    return best;
}

std::vector<SaveLocation> save_locations(LocalEngine engine, fs::path const& game_dir, fs::path const& launch_file,
    std::string_view title, SaveRoots const& roots)
{
    auto const names = game_names(launch_file, title);
    switch (engine) {
    case LocalEngine::RenPy:
        return renpy_locations(game_dir, names, roots);
    case LocalEngine::RpgMakerMv:
        return { in_game_location("RPG Maker MV, in the game's folder", "www/save") };
    case LocalEngine::RpgMakerMz:
        return { in_game_location("RPG Maker MZ, in the game's folder", "save") };
    case LocalEngine::RpgMakerVxAce:
        return { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rvdata2" } } };
    case LocalEngine::RpgMakerXp:
        return { SaveLocation { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rxdata" } } };
    case LocalEngine::Unity:
        return unity_locations(game_dir, roots);
    case LocalEngine::Unreal:
        return unreal_locations(game_dir, roots);
    case LocalEngine::Godot: {
        std::vector<SaveLocation> locations;
        auto const base = roots.roaming / "Godot" / "app_userdata";
        if (auto const found = find_named_folder(base, names))
            locations.push_back(system_location("Godot, in AppData", base / *found));
        if (roots.native.godot) {
            if (auto const found = find_named_folder(*roots.native.godot, names))
                add_native(locations, "Godot, in your data folder", *roots.native.godot / *found);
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

}
