#pragma once

// Where each engine keeps its saves. Reads the game's own files and lists folders where the
// place depends on the game; never creates or writes anything and never fails: what cannot be
// found yields fewer locations.

#include "core/saves/save_location.hpp"
#include "core/saves/save_roots.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskaro {

// The game's save locations in their fixed order; empty when none is known for the engine. The
// folders native builds use on this system (Ren'Py's, Unity's and Godot's) follow the others,
// each only when it exists, so the numbers of the others never change.
// Names read from the game's files (Ren'Py's save directory, Unity's company and product) are
// used only when each is one plain folder name, so a game cannot point the vault elsewhere.
[[nodiscard]] std::vector<SaveLocation> save_locations(LocalEngine engine, std::filesystem::path const& game_dir,
    std::filesystem::path const& launch_file, std::string_view title, SaveRoots const& roots);

// RPG Maker MV's or MZ's save folder at `relative` in the game's folder, its label naming that
// folder: the form of a game that may save in either layout.
[[nodiscard]] SaveLocation rpg_maker_location_named(LocalEngine engine, std::filesystem::path relative);

// Whether a folder that a backup recorded is one where this game keeps saves by its engine's
// rules, whether or not it exists now: one of its system locations, one of the native folders
// (listed above only once they exist), or a folder directly under a base where the engine finds
// the game's folder by name whose name matches the game. A restore may make such a folder anew.
[[nodiscard]] bool is_save_folder_of_game(std::filesystem::path const& folder, LocalEngine engine,
    std::filesystem::path const& game_dir, std::filesystem::path const& launch_file, std::string_view title,
    SaveRoots const& roots);

// The name of the sub-folder of `base` that best matches one of the names by name key (equal
// keys before prefixes, the first listed among equals), or none. The name is answered as it is
// on disk, so that joining it to `base` finds the folder even when it is not valid UTF-8.
[[nodiscard]] std::optional<std::string> find_named_folder(std::filesystem::path const& base,
    std::vector<std::string> const& names);

}
