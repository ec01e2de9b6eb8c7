#pragma once

// Where a backup's in-game folder lies in the game's folder now. An RPG Maker MV or MZ game saves
// into "save" at the top of its folder or into "www/save", by the layout it runs from, and a new
// version may come laid out the other way: its saves then belong in the new layout's folder.

#include "core/saves/save_location.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace veskaro {

// The folder, relative to the game's folder, that files stored from the in-game folder `stored`
// go to: `stored` itself when it is one of the game's in-game locations now; for RPG Maker MV and
// MZ, the engine's save folder in the layout the game has now; none when the game keeps no such
// location now. Only compares paths.
[[nodiscard]] std::optional<std::filesystem::path> in_game_target(LocalEngine engine, std::filesystem::path const& stored,
    std::vector<SaveLocation> const& locations);

}
