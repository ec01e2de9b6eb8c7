#include "core/saves/in_game_target.hpp"

#include <base/ascii.hpp>

#include <algorithm>
#include <variant>

namespace veskaro {

namespace fs = std::filesystem;

namespace {

enum class Layout : bool { AtTheTop, InsideWww };

fs::path normal(fs::path const& path)
{
    auto normalised = path.lexically_normal();
    if (!normalised.has_filename() && normalised.has_relative_path())
        normalised = normalised.parent_path();
    return normalised == "." ? fs::path() : normalised;
}

// "save" or "www/save", in any ASCII letter case: archives come from a file system where the
// spellings name one folder.
std::optional<Layout> rpg_maker_layout(fs::path const& relative)
{
    std::vector<std::string> parts;
    for (auto const& part : normal(relative))
        parts.push_back(part.native());
    if (parts.size() == 1 && ascii_iequals(parts[0], "save"))
        return Layout::AtTheTop;
    if (parts.size() == 2 && ascii_iequals(parts[0], "www") && ascii_iequals(parts[1], "save"))
        return Layout::InsideWww;
    return std::nullopt;
}

}

std::optional<fs::path> in_game_target(LocalEngine engine, fs::path const& stored, std::vector<SaveLocation> const& locations)
{
    std::vector<fs::path> in_game;
    for (auto const& location : locations) {
        if (auto const* place = std::get_if<place::InGame>(&location.place))
            in_game.push_back(place->relative);
    }
    auto const wanted = normal(stored);
    if (auto const same = std::ranges::find(in_game, wanted, normal); same != in_game.end())
        return *same;
    if (engine != LocalEngine::RpgMakerMv && engine != LocalEngine::RpgMakerMz)
        return std::nullopt;
    auto const layout = rpg_maker_layout(stored);
    if (!layout)
        return std::nullopt;
    // The same layout spelled otherwise first, so a game that may run from either keeps each
    // layout's saves apart.
    std::optional<fs::path> other;
    for (auto const& relative : in_game) {
        auto const found = rpg_maker_layout(relative);
        if (found == layout)
            return relative;
        if (found && !other)
            other = relative;
    }
    return other;
}

}
