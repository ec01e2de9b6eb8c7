#pragma once

// Where a game keeps its saves: a folder inside its own folder, a folder under the user's
// application-data folders, or a registry key.

#include "core/saves/place.hpp"
#include "core/local/local_engine.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veskaro {

// A file belongs to a filtered location when its name begins with `prefix` and its extension
// equals `extension` (no dot).
struct SaveFilter {
    std::string prefix;
    std::string extension;
    bool operator==(SaveFilter const&) const = default;
};

struct SaveLocation {
    Place place;
    std::string label;
    std::optional<SaveFilter> filter;
    bool operator==(SaveLocation const&) const = default;
};

// A game's save situation; a location's index in `locations` is its number everywhere.
struct SaveContext {
    std::filesystem::path game_dir;
    LocalEngine engine = LocalEngine::Unknown;
    std::vector<SaveLocation> locations;
};

[[nodiscard]] SaveLocation in_game_location(std::string label, std::filesystem::path relative);
[[nodiscard]] SaveLocation system_location(std::string label, std::filesystem::path path);

}
