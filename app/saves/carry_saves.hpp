#pragma once

// The application's side of carrying saves into a game's new folder.

#include "app/app.hpp"

#include <core/saves/carry.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// Copies the in-game saves of the game's newest backup that has any (or of `only_from` alone) into
// the folder the library now records for it, and tells the page ("saves:changed") when something
// was carried. Never fails: anything that goes wrong gives none. Holds the library lock only to
// read the game. With `left_behind`, the in-game folders whose saves have no place in the new
// folder are added to it (carry_saves_from_vault).
[[nodiscard]] std::optional<CarriedSaves> carry_saves(App& app, std::int64_t id,
    std::optional<std::string> const& only_from = std::nullopt, std::vector<std::filesystem::path>* left_behind = nullptr);

}
