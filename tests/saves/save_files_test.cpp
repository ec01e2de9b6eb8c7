/*
 * Tests how save files are found for a game. place_folder turns a save place into a folder, or
 * none for a registry place. list_save_files picks files in that folder by engine rules or by a
 * location's prefix-and-extension filter, and list_files_recursive walks folders through symbolic
 * links without looping. collect_save_files runs the lookup for every location of a SaveContext,
 * in order. Each test builds its files in a TempFolder and compares paths made relative to it, so
 * results don't depend on where the temporary folder lies.
 */
#include "core/saves/save_files.hpp"

#include "saves_testing.hpp"

#include <gtest/gtest.h>

using namespace veskaro;
using veskaro::testing::make_folder;
using veskaro::testing::names_of;
using veskaro::testing::relative_to;
using veskaro::testing::TempFolder;
using veskaro::testing::write_file;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Writes one small file per name below folder; names such as "sub/b.save" rely on write_file
// making the subfolders.
void files(fs::path const& folder, Names const& names)
{
    for (auto const& name : names)
        write_file(folder / name, "x");
}

// The Ren'Py location points at a subfolder of the game and has no filter, so the engine's own
// rules choose its files.
SaveLocation const renpy_location = in_game_location("Ren'Py, in the game's folder", "game/saves");
// The game's folder itself with a filter, so only files starting "Save" with extension "rvdata2"
// are taken.
SaveLocation const vx_ace_location { place::InGame {}, "RPG Maker, in the game's folder", SaveFilter { "Save", "rvdata2" } };

}

TEST(SaveFiles, PlaceFolders)
{
    fs::path const game = "/games/Sunset";
    // An in-game place is joined to the game folder; with no subfolder it is the game folder
    // itself.
    EXPECT_EQ(place_folder(place::InGame { "game/saves" }, game), fs::path("/games/Sunset/game/saves"));
    EXPECT_EQ(place_folder(place::InGame {}, game), game);
    // A system place is already absolute and ignores the game folder; a registry place has no
    // folder at all, hence nullopt.
    EXPECT_EQ(place_folder(place::System { "/roaming/RenPy/x" }, game), fs::path("/roaming/RenPy/x"));
    EXPECT_EQ(place_folder(place::Registry { "HKCU\\Software\\a\\b" }, game), std::nullopt);
}

TEST(SaveFiles, SaveFilesByKindAndFilter)
{
    struct Case {
        std::string name;
        LocalEngine kind;
        SaveLocation location;
        Names present;
        Names expected;
    };
    // The temporary folder itself with no filter, so only the engine decides which files count.
    auto const any = in_game_location("any", "");
    // Expected lists show the rules. Ren'Py takes ".save" in any case, but only at the top. It
    // drops "global.save" and "config.save" but keeps "Global.save", so that exclusion is
    // case-sensitive. A filter's prefix is case-sensitive ("save01" is dropped) while its
    // extension is not. The last case's order compares path element by element: "a/b.txt", whose
    // first element is "a", sorts before "a-b.txt".
    Case const cases[] = {
        { "renPy", LocalEngine::RenPy, renpy_location,
            { "1-1-LT1.save", "auto-2-LT1.save", "global.save", "config.save", "persistent", "sub/2-1-LT1.save", "Global.save", "3-1-LT1.SAVE" },
            { "1-1-LT1.save", "3-1-LT1.SAVE", "Global.save", "auto-2-LT1.save" } },
        { "rpgMakerMv", LocalEngine::RpgMakerMv, any, { "file1.rpgsave", "global.rpgsave", "config.rpgsave", "file2.rmmzsave" }, { "file1.rpgsave" } },
        { "rpgMakerMz", LocalEngine::RpgMakerMz, any, { "file1.rmmzsave", "config.rmmzsave", "file2.rpgsave" }, { "file1.rmmzsave" } },
        { "filter by prefix and extension", LocalEngine::RpgMakerVxAce, vx_ace_location,
            { "Save01.rvdata2", "Save01.RVDATA2", "Game.rvdata2", "save01.rvdata2", "Save02.rxdata", "sub/Save03.rvdata2" },
            { "Save01.RVDATA2", "Save01.rvdata2" } },
        { "filter applies whatever the engine", LocalEngine::RenPy, vx_ace_location, { "Save1.rvdata2", "1-1-LT1.save" }, { "Save1.rvdata2" } },
        { "other engines take every file below", LocalEngine::Unity, any,
            { "a.txt", "a-b.txt", "a/b.txt", "a/c/d.dat", "B.txt" },
            { "B.txt", "a/b.txt", "a/c/d.dat", "a-b.txt", "a.txt" } },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        files(temp.path(), c.present);
        // A folder whose name ends in ".save" is added to every case and never listed, so only
        // regular files are taken.
        make_folder(temp.path() / "folder.save");
        EXPECT_EQ(relative_to(temp.path(), list_save_files(c.kind, c.location, temp.path())), c.expected) << c.name;
    }
}

TEST(SaveFiles, MissingOrNonFolderGivesNothing)
{
    TempFolder temp;
    write_file(temp.path() / "file", "x");
    // A missing path and a regular file given as the folder both yield empty lists for every kind
    // of listing.
    for (auto const& folder : { temp.path() / "missing", temp.path() / "file" }) {
        EXPECT_TRUE(list_save_files(LocalEngine::Unity, in_game_location("x", ""), folder).empty());
        EXPECT_TRUE(list_save_files(LocalEngine::RenPy, renpy_location, folder).empty());
        EXPECT_TRUE(list_files_recursive(folder).empty());
    }
}

TEST(SaveFiles, RecursiveListingFollowsLinksAndEndsOnLoops)
{
    TempFolder temp;
    auto const root = temp.path() / "saves";
    files(root, { "a.save", "sub/b.save" });
    files(temp.path() / "elsewhere", { "c.save" });
    // A link back to the root makes a loop that the walk must end; the other links test a linked
    // folder, a linked file and a dangling link.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_directory_symlink(temp.path() / "elsewhere", root / "linked");
    fs::create_symlink(temp.path() / "elsewhere" / "c.save", root / "file-link.save");
    fs::create_symlink(temp.path() / "nowhere", root / "broken");

    // The file link is listed under its own name, the linked folder's file under the link's path,
    // and the dangling link and the loop add nothing.
    EXPECT_EQ(relative_to(root, list_files_recursive(root)), (Names { "a.save", "file-link.save", "linked/c.save", "sub/b.save" }));

    // A second link to the same folder: listed once, under the first path.
    fs::create_directory_symlink(temp.path() / "elsewhere", root / "again");
    // "again" sorts before "linked", so c.save now appears under "again" and "linked/c.save" drops
    // out.
    EXPECT_EQ(relative_to(root, list_files_recursive(root)), (Names { "a.save", "again/c.save", "file-link.save", "sub/b.save" }));
}

TEST(SaveFiles, CollectPerLocation)
{
    TempFolder temp;
    auto const game = temp.path() / "game-folder";
    auto const app_data = temp.path() / "appdata" / "Sunset";
    files(game / "game" / "saves", { "1-1-LT1.save", "persistent", "sub/x.save" });
    files(app_data, { "1-2-LT1.save" });
    files(game, { "Save01.rvdata2", "Game.rvdata2" });

    // Five locations of every kind: a game subfolder, an absolute folder, a registry place, a
    // filtered game folder and a missing folder.
    SaveContext const context { game, LocalEngine::RenPy, {
        renpy_location,
        system_location("Ren'Py, in AppData", app_data),
        SaveLocation { place::Registry { "HKCU\\Software\\a\\b" }, "Unity settings, in the registry", std::nullopt },
        vx_ace_location,
        system_location("missing", temp.path() / "missing"),
    } };
    auto const collected = collect_save_files(context);
    // One result per location, in the context's order, even where nothing was found.
    ASSERT_EQ(collected.size(), 5u);
    for (size_t i = 0; i < collected.size(); ++i)
        EXPECT_EQ(collected[i].location, context.locations[i]);
    // The Ren'Py game subfolder yields every file below it here, "persistent" and the subfolder
    // included.
    EXPECT_EQ(relative_to(game / "game" / "saves", collected[0].files), (Names { "1-1-LT1.save", "persistent", "sub/x.save" }));
    EXPECT_EQ(names_of(collected[1].files), Names { "1-2-LT1.save" });
    EXPECT_TRUE(collected[2].files.empty());
    // The filter still applies, so "Game.rvdata2" beside "Save01.rvdata2" is left out.
    EXPECT_EQ(names_of(collected[3].files), Names { "Save01.rvdata2" });
    EXPECT_TRUE(collected[4].files.empty());
}
