/*
 * Table-driven check of in_game_target, which maps a stored in-game folder to its place among the
 * game's current locations, or nullopt. A folder the game still has maps to itself. For RPG Maker
 * MV and MZ, save and www/save stand in for each other, matched despite case or a trailing slash,
 * and the answer is spelled as the location is.
 */
#include "core/saves/in_game_target.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace veskaro;
namespace fs = std::filesystem;

TEST(InGameTarget, FollowsTheEngineToItsLocationInTheLayoutNow)
{
    // One system location first, then one in-game location per folder, named after it; the system
    // location is never an answer here.
    auto const at = [](std::vector<char const*> const& folders) {
        std::vector<SaveLocation> locations { system_location("elsewhere", "/home/u/saves") };
        for (auto const* folder : folders)
            locations.push_back(in_game_location(folder, folder));
        return locations;
    };
    struct Case {
        std::string name;
        LocalEngine engine;
        fs::path stored;
        std::vector<SaveLocation> locations;
        std::optional<fs::path> expected;
    };
    // The swap is used only when the stored folder itself is absent: with both layouts present,
    // www/save stays www/save.
    Case const cases[] = {
        { "the same folder", LocalEngine::RenPy, "game/saves", at({ "game/saves" }), fs::path("game/saves") },
        { "the game's folder itself", LocalEngine::RpgMakerVxAce, "", at({ "" }), fs::path("") },
        { "another engine's folder has no place", LocalEngine::RenPy, "save", at({ "game/saves" }), std::nullopt },
        { "MV from the top into www", LocalEngine::RpgMakerMv, "save", at({ "www/save" }), fs::path("www/save") },
        { "MV from www to the top", LocalEngine::RpgMakerMv, "www/save", at({ "save" }), fs::path("save") },
        { "MZ from the top into www as spelled on disk", LocalEngine::RpgMakerMz, "save", at({ "WWW/save" }), fs::path("WWW/save") },
        { "MV with both layouts keeps each apart", LocalEngine::RpgMakerMv, "www/save", at({ "save", "www/save" }), fs::path("www/save") },
        { "MV spelled otherwise finds its own layout", LocalEngine::RpgMakerMv, "WWW/save/", at({ "save", "www/save" }), fs::path("www/save") },
        { "MV without a location", LocalEngine::RpgMakerMv, "save", at({}), std::nullopt },
        { "another folder of MV has no twin", LocalEngine::RpgMakerMv, "www/data", at({ "www/save" }), std::nullopt },
        { "the layouts are RPG Maker's alone", LocalEngine::WolfRpg, "save", at({ "www/save" }), std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(in_game_target(c.engine, c.stored, c.locations), c.expected) << c.name;
}
